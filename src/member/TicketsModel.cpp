// SPDX-License-Identifier: GPL-3.0-or-later
#include "TicketsModel.h"

#include "Endpoints.h"
#include "MemberLog.h"
#include "Site.h"
#include "TimeLabels.h"
#include "UnreadMemory.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

// Holds the member's ticket list and the categories, and creates tickets. load fills both tables
// from one answer, whose csrf value create then passes on to send. Both load and setOpen finish by
// calling markSeen, which notes in UnreadMemory the change time of the open ticket, so that what
// the member has in view does not count as new.
TicketsModel::TicketsModel(QObject *parent)
    : QObject(parent),
      m_tickets(new Rows({{"ticket", [](const J &t) -> QVariant { return t[u"id"].i(); }},
                          {"title",
                           [](const J &t) -> QVariant {
                               return QString(u'#' + QString::number(t[u"id"].i()) + u' ' + t[u"emoji"].s() + u' '
                                              + t[u"subject"].s());
                           }},
                          {"detail",
                           [](const J &t) -> QVariant {
                               return QString(t[u"status_label"].s() + u" · " + dayTime(t[u"updated_at"].i()));
                           }}},
                         this)),
      m_cats(
          new Rows({{"key", [](const J &c) -> QVariant { return c[u"key"].s(); }},
                    {"text", [](const J &c) -> QVariant { return QString(c[u"emoji"].s() + u' ' + c[u"label"].s()); }}},
                   this))
{
}

QCoro::Task<> TicketsModel::load()
{
    const Tasks::Token token = m_tasks.token();
    m_load.begin();
    const Answer answer = co_await Site::api(Endpoints::tickets, std::nullopt, {}, {}, token);
    // The order of the test matters: m_load is given the answer only while the token is live.
    if (!token.live() || !m_load.end(answer))
        co_return;
    // This must be read before m_data is filled, as loadedChanged is meant for the first answer
    // alone. An absent answer is stored as an empty object, so loaded turns true even then.
    const bool first = m_data.absent();
    m_data = answer.json.absent() ? J(QJsonObject()) : answer.json;
    m_tickets->replace(m_data[u"tickets"].arr());
    m_cats->replace(m_data[u"cats"].arr());
    // The rows must be replaced first, since markSeen takes the time from them.
    markSeen();
    if (first)
        Q_EMIT loadedChanged();
}

void TicketsModel::setOpen(qint64 ticket)
{
    if (ticket == m_open)
        return;
    m_open = ticket;
    markSeen();
    Q_EMIT openChanged();
}

// The sidebar counts the ticket again only once it changes after this.
void TicketsModel::markSeen()
{
    const QList<J> &rows = m_tickets->items();
    const auto open = std::find_if(rows.begin(), rows.end(), [this](const J &row) { return row[u"id"].i() == m_open; });
    // A ticket opened before the list has its row is passed over here, and noted when a later load
    // calls markSeen again.
    if (m_open > 0 && open != rows.end())
        UnreadMemory::setTicketUpdated(m_open, (*open)[u"updated_at"].i());
}

void TicketsModel::follow(qint64 ticket, const QString &statusLabel)
{
    QList<J> rows = m_tickets->items();
    for (J &row : rows) {
        // An empty label or one the row already has changes nothing, so the table is not replaced
        // needlessly.
        if (row[u"id"].i() != ticket || statusLabel.isEmpty() || row[u"status_label"].s() == statusLabel)
            continue;
        // The row is rebuilt from a copy of its JSON: the label alone differs, and updated_at
        // stays that of the last load.
        QJsonObject changed = row.value().toObject();
        changed[u"status_label"_s] = statusLabel;
        row = J(changed);
        m_tickets->replace(rows);
        return;
    }
}

int TicketsModel::catIndex(const QString &key) const
{
    const QList<J> &cats = m_cats->items();
    for (int i = 0; i < cats.size(); ++i) {
        if (cats[i][u"key"].s() == key)
            return i;
    }
    return -1;
}

void TicketsModel::create(const QString &cat, const QString &subject, const QString &body, const QString &target,
                          const QStringList &photos)
{
    send({{u"a"_s, u"create"_s},
          {u"cat"_s, cat},
          {u"subject"_s, subject},
          {u"body"_s, body},
          {u"target"_s, target},
          {u"csrf"_s, m_data[u"csrf"].s()}},
         photos);
}

QCoro::Task<> TicketsModel::send(Site::Fields fields, QStringList photos)
{
    const Tasks::Token token = m_tasks.token();
    // Counted, so that sending stays true until the last of several overlapping uploads is
    // answered.
    ++m_sending;
    Q_EMIT sendingChanged();
    const Answer answer = co_await Site::upload(Endpoints::tickets, photos, fields, token);
    if (!token.live())
        co_return;
    --m_sending;
    Q_EMIT sendingChanged();
    if (!answer.ok()) {
        qCInfo(lcMember) << "new ticket refused:" << (answer.error ? answer.error->code : answer.failure);
        Q_EMIT failed(answer.text());
        co_return;
    }
    // A negative id is reported as 0 as well. The list itself is not reloaded here, so the new
    // ticket's row waits for the next load.
    Q_EMIT created(std::max<qint64>(answer.json[u"id"].i(), 0));
}

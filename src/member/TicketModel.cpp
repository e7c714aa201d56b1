// SPDX-License-Identifier: GPL-3.0-or-later
#include "TicketModel.h"

#include "Clock.h"
#include "Endpoints.h"
#include "MemberLog.h"
#include "PercentEncode.h"
#include "Site.h"
#include "TimeLabels.h"
#include "UnreadMemory.h"
#include "WebAddress.h"

using namespace Qt::StringLiterals;

namespace {
// Shows one ticket from the last answer kept in m_data: watch repeats load, which replaces that
// answer and the message rows, then emits loaded so that title, status and the reply flags are
// read again. send uploads the member's answer with the csrf value of that same data, so a load
// must have succeeded first, and then loads the ticket again. Photo ids become addresses as the
// rows are read, and those that make none are left out.
QStringList photoAddresses(const J &m)
{
    QStringList out;
    for (const J &id : m[u"photos"].arr()) {
        const QString address = TicketModel::photoAddress(id.s());
        if (!address.isEmpty())
            out.append(address);
    }
    return out;
}
} // namespace

TicketModel::TicketModel(QObject *parent)
    : QObject(parent),
      m_msgs(new Rows({{"staff", [](const J &m) -> QVariant { return m[u"staff"].b(); }},
                       {"header",
                        [](const J &m) -> QVariant {
                            return QString((m[u"staff"].b() ? u"🎧 Support"_s : u"👤 Toi"_s) + u" · "
                                           + dayTime(m[u"ts"].i()));
                        }},
                       {"body", [](const J &m) -> QVariant { return m[u"body"].s(); }},
                       {"photos", [](const J &m) -> QVariant { return photoAddresses(m); }}},
                      this))
{
}

QString TicketModel::title() const
{
    const J t = m_data[u"ticket"];
    return u'#' + QString::number(t[u"id"].i()) + u' ' + t[u"emoji"].s() + u' ' + t[u"subject"].s();
}

QString TicketModel::photoAddress(const QString &fileId)
{
    // The id is encoded before it joins the address, so its own special characters cannot change
    // the address's structure.
    const QUrl url(Site::origin() + Endpoints::ticketFile + percentEncode(fileId));
    return isWebAddress(url) ? url.toString(QUrl::FullyEncoded) : QString();
}

QCoro::Task<> TicketModel::load()
{
    const Tasks::Token token = m_tasks.token();
    const Answer answer =
        co_await Site::api(Endpoints::tickets + u"?id=" + QString::number(m_id), std::nullopt, {}, {}, token);
    if (!token.live() || !answer.ok())
        co_return;
    // m_data comes first because statusLabel reads it, and loaded comes last so that its listeners
    // find both the data and the rows in place.
    m_data = answer.json;
    UnreadMemory::setTicketStatus(m_id, statusLabel()); // opened: no longer counted as changed
    m_msgs->replace(m_data[u"msgs"].arr());
    Q_EMIT loaded();
}

QCoro::Task<> TicketModel::watch()
{
    const Tasks::Token token = m_tasks.token();
    while (token.live()) {
        // Both are read before the load overwrites them. Going from 4 rows to 5 emits grew; the
        // first filling does not, nor does a failed load, which leaves the rows as they were.
        const bool first = m_data.absent();
        const qsizetype shown = m_msgs->items().size();
        co_await load();
        if (!token.live())
            co_return;
        if (!first && m_msgs->items().size() > shown)
            Q_EMIT grew();
        co_await Clock::instance().sleep(reloadMs, token);
    }
}

QCoro::Task<> TicketModel::send(QString body, QStringList photos)
{
    const Tasks::Token token = m_tasks.token();
    const Site::Fields fields{
        {u"a"_s, u"reply"_s}, {u"id"_s, QString::number(m_id)}, {u"body"_s, body}, {u"csrf"_s, m_data[u"csrf"].s()}};
    const Answer answer = co_await Site::upload(Endpoints::tickets, photos, fields, token);
    if (!token.live())
        co_return;
    if (!answer.ok()) {
        qCInfo(lcMember) << "ticket answer refused:" << (answer.error ? answer.error->code : answer.failure);
        Q_EMIT failed(answer.text());
        co_return;
    }
    Q_EMIT sent();
    co_await load();
    // The token is checked again because a stop may have come during the load. load returns no
    // result, so replied tells that the reload has ended.
    if (token.live())
        Q_EMIT replied();
}

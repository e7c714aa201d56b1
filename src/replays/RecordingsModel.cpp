// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingsModel.h"

#include "Clock.h"
#include "Endpoints.h"
#include "Errands.h"
#include "ReplaysLog.h"
#include "Site.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {
// Both ways of sending a withdrawal, post and the errand in leave, take their body from here, so
// they ask for the same thing.
QJsonObject cancelOf(const QString &id)
{
    return {{u"action"_s, u"cancel"_s}, {u"job_id"_s, id}};
}
} // namespace

RecordingsModel::RecordingsModel(QObject *parent)
    : QObject(parent),
      m_mine(new RecordingList(this)),
      m_recoverable(new RecordingList(this)),
      m_slots(new RecordingList(this))
{
    // Quitting may come before the destructor runs. When both call leave, the second finds
    // m_leaving empty and sends nothing.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &RecordingsModel::leave);
}

RecordingsModel::~RecordingsModel()
{
    leave();
}

QString RecordingsModel::places() const
{
    const J quota = m_d[u"quota"];
    return u"🎟️ Places restantes : " + QString::number(quota[u"remaining"].i()) + u" sur "
        + QString::number(quota[u"quota"].i());
}

QString RecordingsModel::catchUp() const
{
    return u"Rattraper (" + QString::number(m_d[u"catchup"][u"remaining"].i()) + u" restant(s))";
}

// This table is also a filter: show leaves out a recording whose state has no label here, so a new
// state needs an entry before its rows appear.
QString RecordingsModel::label(const QString &status)
{
    static const QHash<QString, QString> labels{{u"scheduled"_s, u"🕒 Programmé"_s},
                                                {u"recording"_s, u"🔴 En cours"_s},
                                                {u"processing"_s, u"⏳ En finalisation"_s},
                                                {u"ready"_s, u"✅ Prêt"_s}};
    return labels.value(status);
}

QString RecordingsModel::when(const J &item)
{
    const QLocale french(QLocale::French, QLocale::France);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(item[u"start_ts"].i());
    const QDateTime end = QDateTime::fromSecsSinceEpoch(item[u"end_ts"].i());
    // Only the start carries a date: a recording from 23:00 to 01:00 shows the first day alone,
    // then 23:00 - 01:00.
    return french.toString(start, u"ddd d MMM · HH:mm"_s) + u" - " + french.toString(end, u"HH:mm"_s);
}

QCoro::Task<> RecordingsModel::fetch()
{
    const Tasks::Token token = m_tasks.token();
    m_load.begin();
    const Answer answer = co_await Site::api(Endpoints::recordings, std::nullopt, {}, {}, token);
    // The token is checked before anything else, so an answer that comes after it has died touches
    // none of the members.
    if (!token.live())
        co_return;
    if (!m_load.end(answer)) {
        logFailure(u"recordings"_s, answer);
        co_return;
    }
    m_d = answer.json;
    show();
}

void RecordingsModel::show()
{
    QList<RecordingList::Row> mine, recoverable, slots;
    // A slot is booked while one of the member's recordings, failed ones aside, has its times.
    QSet<std::pair<qint64, qint64>> booked;
    // This set must be complete before the slots are built below. It also counts recordings whose
    // state has no label, so their slot reads as booked although they get no row.
    for (const J &r : m_d[u"mine"].arr()) {
        if (r[u"status"].s() != u"failed")
            booked.insert({r[u"start_ts"].i(), r[u"end_ts"].i()});
    }
    for (const J &r : m_d[u"mine"].arr()) {
        // A state sent as a number reads as its decimal text.
        const QString state = r[u"status"].s();
        if (label(state).isEmpty())
            continue;
        // Being ready is not enough: without a vod_id there is nothing to hand to the player.
        const bool watchable = state == u"ready" && !r[u"vod_id"].s().isEmpty();
        // The emptiness test keeps a recording with an empty id from matching when no withdrawal
        // is waiting.
        const bool leaving = !m_leaving.isEmpty() && r[u"id"].s() == m_leaving;
        mine.append({.title = r[u"label"].s(),
                     .sub = leaving ? u"🗑️ Retiré dans quelques secondes"_s : label(state) + u" · " + when(r),
                     .watchable = watchable && !leaving,
                     .leaving = leaving,
                     .item = r});
    }
    for (const J &r : m_d[u"recoverable"].arr())
        recoverable.append({.title = r[u"label"].s(), .sub = when(r), .item = r});
    // With 40 slots the first 30 are shown, with 12 all of them. Nothing is skipped, so a row
    // number is also the position in the service's array.
    for (const J &s : m_d[u"slots"].arr().mid(0, shownSlots))
        slots.append({.title = s[u"label"].s(),
                      .sub = when(s),
                      .booked = booked.contains({s[u"start_ts"].i(), s[u"end_ts"].i()}),
                      .item = s});
    m_mine->setRows(mine);
    m_recoverable->setRows(recoverable);
    m_slots->setRows(slots);
    // Sent once the three lists are replaced, so whoever reads them on this signal finds them in
    // step with m_d.
    Q_EMIT changed();
}

void RecordingsModel::book(int slot)
{
    // The slot's own fields are sent back as the service gave them; a row that is no longer there
    // sends nothing.
    const J s = m_slots->item(slot);
    if (s.absent())
        return;
    post({{u"action"_s, u"book"_s},
          {u"program"_s, s[u"program"].s()},
          {u"start_ts"_s, s[u"start_ts"].i()},
          {u"end_ts"_s, s[u"end_ts"].i()},
          {u"label"_s, s[u"label"].s()},
          {u"scene"_s, s[u"scene"].s()}});
}

void RecordingsModel::cancel(int recording)
{
    const J r = m_mine->item(recording);
    if (r.absent())
        return;
    // An earlier withdrawal must go before m_leaving is overwritten, or it would be lost.
    // Withdrawing A, then B two seconds later, sends A at once and gives B its full five seconds.
    sendLeaving();
    m_leaving = r[u"id"].s();
    show();
    // The token is taken after sendLeaving has stopped m_undo, so that stop ends the earlier wait
    // and not this one.
    cancelLater(m_undo.token());
}

QCoro::Task<> RecordingsModel::cancelLater(Tasks::Token token)
{
    // Awaited apart: with GCC 12, a co_await inside the condition crashed once the wait was cancelled.
    const bool waited = co_await Clock::instance().sleep(undoMs, token);
    // A wait that was cut short sends nothing: whoever stopped m_undo deals with m_leaving itself.
    if (waited)
        sendLeaving();
}

void RecordingsModel::sendLeaving()
{
    m_undo.stop();
    if (m_leaving.isEmpty())
        return;
    // The exchange empties m_leaving before the request starts, so neither a later call nor leave
    // can send the same withdrawal twice.
    post(cancelOf(std::exchange(m_leaving, {})));
}

// The member's withdrawal stands once the page is gone: it is sent with nobody left to show its answer.
void RecordingsModel::leave()
{
    m_undo.stop();
    if (m_leaving.isEmpty())
        return;
    Errands::send(Endpoints::recordings,
                  QJsonDocument(cancelOf(std::exchange(m_leaving, {}))).toJson(QJsonDocument::Compact),
                  u"application/json"_s);
}

void RecordingsModel::keep()
{
    // Nothing has reached the service yet, so undoing is local: stop the wait, forget the id and
    // redraw the rows from m_d.
    m_undo.stop();
    if (m_leaving.isEmpty())
        return;
    m_leaving.clear();
    show();
}

void RecordingsModel::recover(int recording)
{
    const J r = m_recoverable->item(recording);
    if (!r.absent())
        post({{u"action"_s, u"recover"_s}, {u"job_id"_s, r[u"id"].s()}});
}

QVariantMap RecordingsModel::watch(int recording) const
{
    // The row's flag is tested rather than the state, so a recording being withdrawn cannot be
    // played. The bounds come first because at() requires a valid position.
    if (recording < 0 || recording >= m_mine->rows().size() || !m_mine->rows().at(recording).watchable)
        return {};
    const J r = m_mine->item(recording);
    return {{u"vid"_s, r[u"vod_id"].s()}, {u"label"_s, r[u"label"].s()}, {u"recording"_s, true}};
}

// The body is taken by value because the coroutine outlives the call, and callers pass
// temporaries.
QCoro::Task<> RecordingsModel::post(QJsonObject body)
{
    const Tasks::Token token = m_tasks.token();
    const Answer answer = co_await Site::api(Endpoints::recordings, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                             u"application/json"_s, {}, token);
    if (!token.live())
        co_return;
    if (answer.ok()) {
        setStatus(answer.json[u"message"].s());
    } else {
        logFailure(u"recordings action"_s, answer);
        setStatus(answer.text());
    }
    // The reload follows a refusal too, so the lists show what the service holds and not what the
    // action hoped for.
    co_await fetch();
}

void RecordingsModel::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

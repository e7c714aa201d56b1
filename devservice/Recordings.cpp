// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recordings.h"

#include "DevService.h"
#include "RecordedRequest.h"

#include <QDateTime>
#include <QJsonDocument>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Simulates the booking of recordings in memory: slots on offer, the member's jobs, a quota and a
// few recoverable jobs. answer() needs a session; it lists the state, or passes a JSON POST to
// act(), which picks book(), cancel() or recover(). steer() changes the same state without a
// session. Jobs are stored in the JSON shape sent to the client, so a change shows in the next
// listing. Time alone does not move a job on; advance() does.
constexpr qint64 hour = 3600;
constexpr int demoSlots = 45;
// The order is a job's path: advance() moves a status to the next entry. "failed" is left out, so
// a failed job stays as it is.
const QStringList states{u"scheduled"_s, u"recording"_s, u"processing"_s, u"ready"_s};

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Assumes a length of two hours. Only a ready job gets a "vod_id", made from its id: "j1" gives
// "rec-j1"; for the others it is empty.
QJsonObject recording(const QString &id, const QString &label, const QString &status, qint64 start)
{
    return {{u"id"_s, id},
            {u"label"_s, label},
            {u"status"_s, status},
            {u"start_ts"_s, start},
            {u"end_ts"_s, start + 2 * hour},
            {u"vod_id"_s, status == u"ready" ? QString(u"rec-" + id) : QString()}};
}

Reply said(const QString &message)
{
    return Reply::ok({{u"message"_s, message}});
}

// A whole number of seconds, as the service stores them.
bool wholeNumber(const QJsonValue &value)
{
    // toInteger() falls back to 0 for a number with a fraction, so 1.5 is compared with 0 and
    // refused. A number sent as a string fails isDouble().
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

int indexOf(const QJsonArray &list, const QString &id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i][u"id"].toString() == id)
            return i;
    }
    return -1;
}
} // namespace

Recordings::Recordings(DevService &service) : m_service(service)
{
    reset();
}

void Recordings::reset()
{
    // Integer division drops the minutes: 7300 / 3600 * 3600 is 7200. The demo jobs therefore
    // start on whole hours.
    const qint64 today = now() / hour * hour;
    m_enabled = true;
    m_quota = QJsonObject{{u"remaining"_s, 3}, {u"quota"_s, 5}};
    m_slots = demoSlots;
    m_mine = {recording(u"j1"_s, u"Prime de samedi"_s, u"ready"_s, today - 30 * hour),
              recording(u"j2"_s, u"Nuit au jardin"_s, u"scheduled"_s, today + 20 * hour),
              recording(u"j3"_s, u"Le petit-déjeuner"_s, u"recording"_s, today - hour),
              recording(u"j4"_s, u"Le réveil"_s, u"processing"_s, today - 4 * hour),
              recording(u"j5"_s, u"Session perdue"_s, u"failed"_s, today - 50 * hour)};
    m_recoverable = {recording(u"k1"_s, u"Soirée karaoké"_s, u"processing"_s, today - 26 * hour),
                     recording(u"k2"_s, u"Le grand ménage"_s, u"processing"_s, today - 72 * hour)};
    m_catchup = 2;
    // Booked jobs are numbered from "j10", clear of the demo's "j1" to "j5".
    m_nextJob = 10;
    m_refuse.clear();
}

void Recordings::addRoutes()
{
    m_service.route(u"/api/v1/recordings.php"_s, [this](const RecordedRequest &r) { return answer(r); });
    m_service.route(u"/_dev/recordings"_s, [this](const RecordedRequest &r) { return steer(r); });
}

QString Recordings::mediaOf(const QString &vid) const
{
    // Looks at the current jobs on each call, so a cancelled recording no longer has a file, and
    // one that advance() made ready has one at once.
    for (const QJsonValue &r : m_mine) {
        if (!vid.isEmpty() && r[u"vod_id"].toString() == vid && r[u"status"].toString() == u"ready")
            return u"replay60.mp4"_s;
    }
    return {};
}

Reply Recordings::answer(const RecordedRequest &request)
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::error(401, u"member_required"_s, u"Connecte-toi pour continuer."_s);
    if (request.method == u"POST") {
        const QJsonDocument body = QJsonDocument::fromJson(request.body);
        // A parameter after the type is accepted, as in "application/json; charset=utf-8", but the
        // body must be an object: an array gets the same 400.
        if (!request.header("Content-Type").startsWith("application/json") || !body.isObject())
            return Reply::error(400, u"bad_request"_s, u"Requête invalide."_s);
        return act(body.object());
    }
    // The next whole hour, even when the current time is exactly on one: at 7200 the first slot
    // starts at 10800. Slots then follow end to end, the second at 18000.
    const qint64 first = now() / hour * hour + hour;
    QJsonArray slots;
    for (int i = 0; i < m_slots; ++i) {
        const qint64 start = first + 2 * hour * i;
        slots.append(QJsonObject{{u"label"_s, QString(u"Live 24/24 · créneau " + QString::number(i + 1))},
                                 {u"program"_s, u"live24"_s},
                                 {u"scene"_s, i % 2 ? u"jardin"_s : u"salon"_s},
                                 {u"start_ts"_s, start},
                                 {u"end_ts"_s, start + 2 * hour}});
    }
    QJsonObject out{{u"ok"_s, true},
                    {u"enabled"_s, m_enabled},
                    {u"mine"_s, m_mine},
                    {u"recoverable"_s, m_recoverable},
                    {u"catchup"_s, QJsonObject{{u"remaining"_s, m_catchup}}},
                    {u"slots"_s, slots}};
    if (!m_quota.isNull())
        out[u"quota"_s] = m_quota;
    return Reply::json(out);
}

Reply Recordings::act(const QJsonObject &body)
{
    // Comes before the action is read, so even an unknown action gets the steered code.
    if (!m_refuse.isEmpty())
        return Reply::error(403, m_refuse, u"Action refusée par le service."_s);
    const QString action = body[u"action"].toString();
    if (action == u"book")
        return book(body);
    if (action == u"cancel")
        return cancel(body[u"job_id"].toString());
    if (action == u"recover")
        return recover(body[u"job_id"].toString());
    return Reply::error(400, u"bad_request"_s, u"Action inconnue."_s);
}

Reply Recordings::book(const QJsonObject &body)
{
    // Checked before any state changes, since the code below reads these fields without testing
    // their type again.
    if (!wholeNumber(body[u"start_ts"]) || !wholeNumber(body[u"end_ts"]) || !body[u"program"].isString()
        || !body[u"label"].isString() || !body[u"scene"].isString())
        return Reply::error(400, u"bad_request"_s, u"Créneau invalide."_s);
    // Both ends must match: a slot that merely overlaps another is not a duplicate. A failed job
    // does not keep its slot from being booked again.
    const auto sameSlot = [&body](const QJsonValue &job) {
        return job[u"start_ts"].toInteger() == body[u"start_ts"].toInteger()
            && job[u"end_ts"].toInteger() == body[u"end_ts"].toInteger() && job[u"status"].toString() != u"failed";
    };
    // Tested before the quota, so a duplicate answers 409 even when no place is left.
    if (std::any_of(m_mine.begin(), m_mine.end(), sameSlot))
        return Reply::error(409, u"already_booked"_s, u"Ce créneau est déjà programmé."_s);
    // A null quota becomes an empty object here, whose "remaining" reads as 0, so booking is then
    // refused as full.
    QJsonObject quota = m_quota.toObject();
    if (quota[u"remaining"].toInt() <= 0)
        return Reply::error(403, u"quota_full"_s, u"Plus de place : retire un enregistrement."_s);
    quota[u"remaining"_s] = quota[u"remaining"].toInt() - 1;
    m_quota = quota;
    QJsonObject job = recording(u"j" + QString::number(m_nextJob++), body[u"label"].toString(), u"scheduled"_s,
                                body[u"start_ts"].toInteger());
    // recording() set the end two hours after the start; the requested end replaces it.
    job[u"end_ts"_s] = body[u"end_ts"].toInteger();
    m_mine.append(job);
    return said(u"Créneau programmé."_s);
}

Reply Recordings::cancel(const QString &job)
{
    const int i = indexOf(m_mine, job);
    if (i < 0)
        return Reply::error(404, u"not_found"_s, u"Enregistrement introuvable."_s);
    m_mine.removeAt(i);
    if (m_quota.isObject()) {
        QJsonObject quota = m_quota.toObject();
        // The cap keeps the places left from exceeding the total: at 5 of 5, removing a job leaves
        // 5. A null quota stays null.
        quota[u"remaining"_s] = std::min(quota[u"remaining"].toInt() + 1, quota[u"quota"].toInt());
        m_quota = quota;
    }
    return said(u"Enregistrement retiré."_s);
}

Reply Recordings::recover(const QString &job)
{
    const int i = indexOf(m_recoverable, job);
    if (i < 0)
        return Reply::error(404, u"not_found"_s, u"Enregistrement introuvable."_s);
    if (m_catchup <= 0)
        return Reply::error(403, u"catchup_limit"_s, u"Plus de rattrapage possible aujourd'hui."_s);
    --m_catchup;
    // Taking the job out of the list means it cannot be recovered twice. It keeps its id, so "k1"
    // becomes playable as "rec-k1". The quota of places is not touched.
    const QJsonObject r = m_recoverable.takeAt(i).toObject();
    m_mine.append(recording(job, r[u"label"].toString(), u"ready"_s, r[u"start_ts"].toInteger()));
    return said(u"Enregistrement récupéré."_s);
}

void Recordings::advance()
{
    for (int i = 0; i < m_mine.size(); ++i) {
        QJsonObject r = m_mine[i].toObject();
        const qsizetype state = states.indexOf(r[u"status"].toString());
        // Skips a status outside the list (index -1) and the last one, "ready", which has no
        // successor.
        if (state < 0 || state + 1 >= states.size())
            continue;
        r[u"status"_s] = states[state + 1];
        if (states[state + 1] == u"ready")
            r[u"vod_id"_s] = QString(u"rec-" + r[u"id"].toString());
        // `r` is a copy, so the change is lost unless it is written back.
        m_mine[i] = r;
    }
}

Reply Recordings::steer(const RecordedRequest &request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return Reply::badControl();
    const QJsonObject changes = doc.object();
    // Done first, so the other keys of the same object apply on top of the demo state. With
    // "reset" and "advance" together, "j2" ends up recording rather than scheduled.
    if (changes[u"reset"].toBool())
        reset();
    if (changes.contains(u"enabled"))
        m_enabled = changes[u"enabled"].toBool();
    // contains() tells an absent key, which changes nothing, from an explicit null, which is
    // stored and drops the quota from the listing.
    if (changes.contains(u"quota"))
        m_quota = changes[u"quota"];
    if (changes.contains(u"slots"))
        m_slots = std::max(0, changes[u"slots"].toInt());
    if (changes[u"advance"].toBool())
        advance();
    if (changes.contains(u"refuse"))
        m_refuse = changes[u"refuse"].toString();
    return Reply::ok();
}

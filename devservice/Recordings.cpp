// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recordings.h"

#include "DevService.h"
#include "RecordedRequest.h"

#include <QDateTime>
#include <QJsonDocument>

namespace {
constexpr qint64 hour = 3600;
constexpr int demoSlots = 45;
const QStringList states{u"scheduled"_qs, u"recording"_qs, u"processing"_qs, u"ready"_qs};

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

QJsonObject recording(const QString &id, const QString &label, const QString &status, qint64 start)
{
    return {{u"id"_qs, id},           {u"label"_qs, label},
            {u"status"_qs, status},   {u"start_ts"_qs, start},
            {u"end_ts"_qs, start + 2 * hour}, {u"vod_id"_qs, status == u"ready" ? QString(u"rec-" + id) : QString()}};
}

Reply said(const QString &message)
{
    return Reply::ok({{u"message"_qs, message}});
}

// A whole number of seconds, as the service stores them.
bool wholeNumber(const QJsonValue &value)
{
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

Recordings::Recordings(DevService &service)
    : m_service(service)
{
    reset();
}

void Recordings::reset()
{
    const qint64 today = now() / hour * hour;
    m_enabled = true;
    m_quota = QJsonObject{{u"remaining"_qs, 3}, {u"quota"_qs, 5}};
    m_slots = demoSlots;
    m_mine = {recording(u"j1"_qs, u"Prime de samedi"_qs, u"ready"_qs, today - 30 * hour),
              recording(u"j2"_qs, u"Nuit au jardin"_qs, u"scheduled"_qs, today + 20 * hour),
              recording(u"j3"_qs, u"Le petit-déjeuner"_qs, u"recording"_qs, today - hour),
              recording(u"j4"_qs, u"Le réveil"_qs, u"processing"_qs, today - 4 * hour),
              recording(u"j5"_qs, u"Session perdue"_qs, u"failed"_qs, today - 50 * hour)};
    m_recoverable = {recording(u"k1"_qs, u"Soirée karaoké"_qs, u"processing"_qs, today - 26 * hour),
                     recording(u"k2"_qs, u"Le grand ménage"_qs, u"processing"_qs, today - 72 * hour)};
    m_catchup = 2;
    m_nextJob = 10;
    m_refuse.clear();
}

void Recordings::addRoutes()
{
    m_service.route(u"/api/v1/recordings.php"_qs, [this](const RecordedRequest &r) { return answer(r); });
    m_service.route(u"/_dev/recordings"_qs, [this](const RecordedRequest &r) { return steer(r); });
}

QString Recordings::mediaOf(const QString &vid) const
{
    for (const QJsonValue &r : m_mine) {
        if (!vid.isEmpty() && r[u"vod_id"].toString() == vid && r[u"status"].toString() == u"ready")
            return u"replay60.mp4"_qs;
    }
    return {};
}

Reply Recordings::answer(const RecordedRequest &request)
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::error(401, u"member_required"_qs, u"Connecte-toi pour continuer."_qs);
    if (request.method == u"POST") {
        const QJsonDocument body = QJsonDocument::fromJson(request.body);
        if (!request.header("Content-Type").startsWith("application/json") || !body.isObject())
            return Reply::error(400, u"bad_request"_qs, u"Requête invalide."_qs);
        return act(body.object());
    }
    const qint64 first = now() / hour * hour + hour;
    QJsonArray slots;
    for (int i = 0; i < m_slots; ++i) {
        const qint64 start = first + 2 * hour * i;
        slots.append(QJsonObject{{u"label"_qs, QString(u"Live 24/24 · créneau " + QString::number(i + 1))},
                                 {u"program"_qs, u"live24"_qs},
                                 {u"scene"_qs, i % 2 ? u"jardin"_qs : u"salon"_qs},
                                 {u"start_ts"_qs, start},
                                 {u"end_ts"_qs, start + 2 * hour}});
    }
    QJsonObject out{{u"ok"_qs, true},      {u"enabled"_qs, m_enabled},
                    {u"mine"_qs, m_mine},   {u"recoverable"_qs, m_recoverable},
                    {u"catchup"_qs, QJsonObject{{u"remaining"_qs, m_catchup}}}, {u"slots"_qs, slots}};
    if (!m_quota.isNull())
        out[u"quota"_qs] = m_quota;
    return Reply::json(out);
}

Reply Recordings::act(const QJsonObject &body)
{
    if (!m_refuse.isEmpty())
        return Reply::error(403, m_refuse, u"Action refusée par le service."_qs);
    const QString action = body[u"action"].toString();
    if (action == u"book")
        return book(body);
    if (action == u"cancel")
        return cancel(body[u"job_id"].toString());
    if (action == u"recover")
        return recover(body[u"job_id"].toString());
    return Reply::error(400, u"bad_request"_qs, u"Action inconnue."_qs);
}

Reply Recordings::book(const QJsonObject &body)
{
    if (!wholeNumber(body[u"start_ts"]) || !wholeNumber(body[u"end_ts"]) || !body[u"program"].isString()
        || !body[u"label"].isString() || !body[u"scene"].isString())
        return Reply::error(400, u"bad_request"_qs, u"Créneau invalide."_qs);
    QJsonObject quota = m_quota.toObject();
    if (quota[u"remaining"].toInt() <= 0)
        return Reply::error(403, u"quota_full"_qs, u"Plus de place : retire un enregistrement."_qs);
    quota[u"remaining"_qs] = quota[u"remaining"].toInt() - 1;
    m_quota = quota;
    QJsonObject job = recording(u"j" + QString::number(m_nextJob++), body[u"label"].toString(), u"scheduled"_qs,
                                body[u"start_ts"].toInteger());
    job[u"end_ts"_qs] = body[u"end_ts"].toInteger();
    m_mine.append(job);
    return said(u"Créneau programmé."_qs);
}

Reply Recordings::cancel(const QString &job)
{
    const int i = indexOf(m_mine, job);
    if (i < 0)
        return Reply::error(404, u"not_found"_qs, u"Enregistrement introuvable."_qs);
    m_mine.removeAt(i);
    if (m_quota.isObject()) {
        QJsonObject quota = m_quota.toObject();
        quota[u"remaining"_qs] = std::min(quota[u"remaining"].toInt() + 1, quota[u"quota"].toInt());
        m_quota = quota;
    }
    return said(u"Enregistrement retiré."_qs);
}

Reply Recordings::recover(const QString &job)
{
    const int i = indexOf(m_recoverable, job);
    if (i < 0)
        return Reply::error(404, u"not_found"_qs, u"Enregistrement introuvable."_qs);
    if (m_catchup <= 0)
        return Reply::error(403, u"catchup_limit"_qs, u"Plus de rattrapage possible aujourd'hui."_qs);
    --m_catchup;
    const QJsonObject r = m_recoverable.takeAt(i).toObject();
    m_mine.append(recording(job, r[u"label"].toString(), u"ready"_qs, r[u"start_ts"].toInteger()));
    return said(u"Enregistrement récupéré."_qs);
}

void Recordings::advance()
{
    for (int i = 0; i < m_mine.size(); ++i) {
        QJsonObject r = m_mine[i].toObject();
        const qsizetype state = states.indexOf(r[u"status"].toString());
        if (state < 0 || state + 1 >= states.size())
            continue;
        r[u"status"_qs] = states[state + 1];
        if (states[state + 1] == u"ready")
            r[u"vod_id"_qs] = QString(u"rec-" + r[u"id"].toString());
        m_mine[i] = r;
    }
}

Reply Recordings::steer(const RecordedRequest &request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return Reply::badControl();
    const QJsonObject changes = doc.object();
    if (changes[u"reset"].toBool())
        reset();
    if (changes.contains(u"enabled"))
        m_enabled = changes[u"enabled"].toBool();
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

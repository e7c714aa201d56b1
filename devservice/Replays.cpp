// SPDX-License-Identifier: GPL-3.0-or-later
#include "Replays.h"

#include "DevService.h"
#include "RecordedRequest.h"
#include "Recordings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {
constexpr double demoWait = 15;
constexpr int demoLeft = 2;
constexpr int demoLimit = 3;

struct Programme
{
    const char16_t *key, *emoji, *title;
    QStringList months; // "YYYY-MM", newest first
};
const Programme programmes[] = {
    {u"prime", u"🌟", u"Prime", {u"2026-12"_qs, u"2026-11"_qs}},
    {u"quotidienne", u"📺", u"Quotidienne", {u"2026-12"_qs}},
    {u"best of", u"🏆", u"Best of & bonus", {u"2026-12"_qs, u"2026-11"_qs, u"2026-10"_qs}},
};
constexpr int itemsPerMonth = 5;

const QStringList monthNames{u"Janvier"_qs, u"Février"_qs, u"Mars"_qs,     u"Avril"_qs,   u"Mai"_qs,      u"Juin"_qs,
                             u"Juillet"_qs, u"Août"_qs,    u"Septembre"_qs, u"Octobre"_qs, u"Novembre"_qs, u"Décembre"_qs};

QString monthLabel(const QString &ym)
{
    return monthNames.value(ym.mid(5).toInt() - 1) + u' ' + ym.left(4);
}

QString query(const RecordedRequest &request, const QString &name)
{
    return QUrlQuery(request.query).queryItemValue(name, QUrl::FullyDecoded);
}

// A demo item's identifier: the programme's index, the month without its dash, the item's rank.
QString demoVid(int programme, const QString &ym, int rank)
{
    return QString::number(programme) + QString(ym).remove(u'-') + QString::number(rank);
}

// The media file behind an item, by its rank; empty for an item that cannot be played.
QString demoFile(int rank)
{
    switch (rank) {
    case 0: return u"replay150.mp4"_qs;
    case 1: return u"replay60.mp4"_qs;
    case 4: return u"replay20.mp4"_qs;
    default: return {};
    }
}

// The five items of a programme's month: ready, free in 90 s, gone, in preparation, a short one
// without date.
QJsonObject demoItem(int programme, const QString &ym, int rank)
{
    const Programme &p = programmes[programme];
    const QString day = QString::number(12 + rank) + u'/' + ym.mid(5);
    QJsonObject item{{u"vid"_qs, demoVid(programme, ym, rank)}, {u"kind"_qs, QString::fromUtf16(p.title)},
                     {u"date"_qs, day},   {u"ready"_qs, true}, {u"dead"_qs, false}, {u"public_in"_qs, 0}};
    switch (rank) {
    case 0:
        item[u"label"_qs] = QString(QString::fromUtf16(p.title) + u" du " + day);
        item[u"duration"_qs] = 150;
        break;
    case 1:
        item[u"label"_qs] = QString(QString::fromUtf16(p.title) + u" : les coulisses");
        item[u"duration"_qs] = 60;
        item[u"public_in"_qs] = 90;
        break;
    case 2:
        item[u"label"_qs] = u"L'épisode retiré"_qs;
        item[u"dead"_qs] = true;
        item[u"dead_reason"_qs] = u"Retiré à la demande de la production."_qs;
        break;
    case 3:
        item[u"label"_qs] = u"La soirée d'hier"_qs;
        item[u"ready"_qs] = false;
        break;
    default:
        item[u"label"_qs] = u"Le débrief"_qs;
        item[u"duration"_qs] = 20;
        item.remove(u"date"_qs);
        break;
    }
    return item;
}

QJsonObject bulkItem(int n)
{
    return {{u"vid"_qs, QString(u"b" + QString::number(n))}, {u"label"_qs, QString(u"Replay n°" + QString::number(n + 1))},
            {u"kind"_qs, u"Prime"_qs}, {u"date"_qs, u"12/12"_qs}, {u"duration"_qs, 20}, {u"ready"_qs, true},
            {u"dead"_qs, false}};
}

int programmeIndex(const QString &key)
{
    for (int i = 0; i < int(std::size(programmes)); ++i) {
        if (key == QString::fromUtf16(programmes[i].key))
            return i;
    }
    return 0;
}

Reply refused(const QString &code)
{
    return Reply::error(403, code);
}
} // namespace

Replays::Replays(DevService &service, const Recordings &recordings)
    : m_service(service), m_recordings(recordings)
{
    reset();
}

void Replays::reset()
{
    m_premium = false;
    m_ads.reset();
    m_wait = demoWait;
    m_left = demoLeft;
    m_limit = demoLimit;
    m_src.reset();
    m_tier = u"sd"_qs;
    m_refuse.clear();
    m_size = 0;
    m_access = false;
}

QJsonObject Replays::demoAds() const
{
    return {{u"replay_preroll"_qs, 1},
            {u"replay_mid_mins"_qs, 1},
            {u"break_ads"_qs, 1},
            {u"tags"_qs, QJsonArray{QString(m_service.origin() + u"/vast/inline?d=5&skip=hms")}},
            {u"skip_sec"_qs, 0},
            {u"vip_pitch"_qs, u"Zéro pub en replay avec VIP"_qs}};
}

void Replays::addRoutes()
{
    m_service.route(u"/api/v1/replays.php"_qs, [this](const RecordedRequest &r) {
        if (m_service.sessions().of(r).isEmpty())
            return Reply::error(401, u"member_required"_qs);
        return query(r, u"peek"_qs) == u"1" ? entitlement() : catalogue(r);
    });
    m_service.route(u"/sys/replay_access.php"_qs, [this](const RecordedRequest &r) { return access(r); });
    m_service.route(u"/sys/vod_open.php"_qs, [this](const RecordedRequest &r) { return open(r); });
    m_service.route(u"/_dev/replays"_qs, [this](const RecordedRequest &r) { return steer(r); });
}

std::optional<Reply> Replays::refusal(const QString &step) const
{
    const QString code = m_refuse.value(step);
    return code.isEmpty() ? std::nullopt : std::optional(refused(code));
}

Reply Replays::catalogue(const RecordedRequest &request) const
{
    const int p = programmeIndex(query(request, u"p"_qs));
    const Programme &programme = programmes[p];
    QJsonArray programs, months, items;
    for (const Programme &each : programmes)
        programs.append(QJsonObject{{u"key"_qs, QString::fromUtf16(each.key)},
                                    {u"emoji"_qs, QString::fromUtf16(each.emoji)},
                                    {u"title"_qs, QString::fromUtf16(each.title)}});
    QString ym = query(request, u"mois"_qs);
    if (!programme.months.contains(ym))
        ym = programme.months.front();
    for (const QString &month : programme.months)
        months.append(QJsonObject{{u"ym"_qs, month}, {u"label"_qs, monthLabel(month)}});
    for (int rank = 0; rank < (m_size > 0 ? m_size : itemsPerMonth); ++rank)
        items.append(m_size > 0 ? bulkItem(rank) : demoItem(p, ym, rank));
    QJsonObject answer{{u"ok"_qs, true},
                       {u"programs"_qs, programs},
                       {u"program"_qs, programs.at(p)},
                       {u"months"_qs, months},
                       {u"month"_qs, QJsonObject{{u"ym"_qs, ym}, {u"label"_qs, monthLabel(ym)}}},
                       {u"items"_qs, items}};
    if (!m_premium && !m_left.isNull())
        answer[u"quota"_qs] = QJsonObject{{u"remaining"_qs, m_left}, {u"limit"_qs, m_limit}};
    return Reply::json(answer);
}

Reply Replays::entitlement() const
{
    if (auto no = refusal(u"peek"_qs))
        return *no;
    QJsonObject answer{{u"ok"_qs, true}, {u"premium"_qs, m_premium}};
    const QJsonValue ads = m_ads.value_or(demoAds());
    if (!ads.isNull())
        answer[u"ads"_qs] = ads;
    return Reply::json(answer);
}

Reply Replays::access(const RecordedRequest &request)
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::error(401, u"member_required"_qs);
    const QString step = query(request, u"a"_qs);
    if (request.method != u"POST" || request.formField(u"a") != step)
        return Reply::error(400, u"bad_request"_qs);
    if (step == u"claim") {
        m_access = true;
        return Reply::ok();
    }
    if (step != u"start")
        return Reply::error(400, u"bad_request"_qs);
    if (auto no = refusal(u"start"_qs))
        return *no;
    if (m_left.isDouble() && m_left.toDouble() <= 0)
        return refused(u"daily_limit"_qs);
    m_access = m_wait <= 0;
    return Reply::ok({{u"granted"_qs, m_access}, {u"remaining"_qs, m_wait}});
}

QJsonObject Replays::item(const QString &vid) const
{
    if (m_size > 0) {
        bool isNumber = false;
        const int n = vid.mid(1).toInt(&isNumber);
        return vid.startsWith(u'b') && isNumber && n >= 0 && n < m_size ? bulkItem(n) : QJsonObject();
    }
    const int p = vid.left(1).toInt();
    const QString ym = vid.mid(1, 4) + u'-' + vid.mid(5, 2);
    const int rank = vid.mid(7).toInt();
    const QString expected = demoVid(p, ym, rank);
    if (vid.size() < 8 || p >= int(std::size(programmes)) || !programmes[p].months.contains(ym) || rank >= itemsPerMonth
        || expected != vid)
        return {};
    return demoItem(p, ym, rank);
}

Reply Replays::open(const RecordedRequest &request)
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::error(401, u"member_required"_qs);
    if (!request.header("Referer").endsWith("/replays.php"))
        return Reply::error(403, u"forbidden"_qs, u"the replays page opens replays"_qs);
    if (auto no = refusal(u"open"_qs))
        return *no;
    const QString vid = query(request, u"v"_qs);
    QString file = m_recordings.mediaOf(vid);
    const bool recording = !file.isEmpty();
    if (!recording) {
        const QJsonObject it = item(vid);
        if (it.isEmpty())
            return Reply::error(404, u"unknown"_qs);
        if (it[u"dead"].toBool())
            return refused(u"unavailable"_qs);
        if (!it[u"ready"].toBool())
            return refused(u"preparing"_qs);
        if (!m_premium && it[u"public_in"].toInt() > 0)
            return refused(u"not_public_yet"_qs);
        if (!m_premium && !m_access)
            return refused(u"wait_required"_qs);
        file = m_size > 0 ? u"replay20.mp4"_qs : demoFile(vid.mid(7).toInt());
    }
    QJsonObject answer{{u"ok"_qs, true}, {u"src"_qs, m_src.value_or(u"/media/vod/" + file)},
                       {u"tier"_qs, m_premium ? u"hd"_qs : m_tier}};
    if (!recording && !m_premium) {
        m_access = false;
        if (m_left.isDouble()) {
            m_left = std::max(0.0, m_left.toDouble() - 1);
            answer[u"remaining"_qs] = m_left;
        }
    }
    return Reply::json(answer);
}

Reply Replays::steer(const RecordedRequest &request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return Reply::badControl();
    const QJsonObject changes = doc.object();
    if (changes[u"reset"].toBool())
        reset();
    if (changes.contains(u"premium"))
        m_premium = changes[u"premium"].toBool();
    if (changes.contains(u"ads"))
        m_ads = changes[u"ads"];
    if (changes.contains(u"wait"))
        m_wait = changes[u"wait"].toDouble();
    if (changes.contains(u"left"))
        m_left = changes[u"left"];
    if (changes.contains(u"limit"))
        m_limit = changes[u"limit"].toInt();
    if (changes.contains(u"src"))
        m_src = changes[u"src"].toString();
    if (changes.contains(u"tier"))
        m_tier = changes[u"tier"].toString();
    if (changes.contains(u"size"))
        m_size = std::max(0, changes[u"size"].toInt());
    const QJsonObject refuse = changes[u"refuse"].toObject();
    for (auto it = refuse.begin(); it != refuse.end(); ++it)
        m_refuse.insert(it.key(), it.value().toString());
    return Reply::ok();
}

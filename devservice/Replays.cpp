// SPDX-License-Identifier: GPL-3.0-or-later
#include "Replays.h"

#include "DevService.h"
#include "RecordedRequest.h"
#include "Recordings.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// What reset() puts back: start asks for a 15 second wait, and 2 of the day's 3 free replays are
// left.
constexpr double demoWait = 15;
constexpr int demoLeft = 2;
constexpr int demoLimit = 3;

struct Programme
{
    // Pointers to static UTF-16 literals, turned into QString where they are used.
    // programmeIndex() compares the key exactly, space included ("best of").
    const char16_t *key, *emoji, *title;
    QStringList months; // "YYYY-MM", newest first
};
// A programme's index here becomes the first digit of its items' identifiers, and item() reads
// back a single digit: reordering changes identifiers, and the table cannot grow past ten. The
// month lists must not be empty, since catalogue() falls back on front().
const Programme programmes[] = {
    {u"prime", u"🌟", u"Prime", {u"2026-12"_s, u"2026-11"_s}},
    {u"quotidienne", u"📺", u"Quotidienne", {u"2026-12"_s}},
    {u"best of", u"🏆", u"Best of & bonus", {u"2026-12"_s, u"2026-11"_s, u"2026-10"_s}},
};
// Ranks run from 0 to 4. demoItem() gives its last shape to any rank it does not name, so a higher
// count would repeat the short item.
constexpr int itemsPerMonth = 5;

const QStringList monthNames{u"Janvier"_s, u"Février"_s, u"Mars"_s,      u"Avril"_s,   u"Mai"_s,      u"Juin"_s,
                             u"Juillet"_s, u"Août"_s,    u"Septembre"_s, u"Octobre"_s, u"Novembre"_s, u"Décembre"_s};

QString monthLabel(const QString &ym)
{
    // "2026-12" takes index 12 - 1 = 11 and gives "Décembre 2026". value() yields an empty name
    // for an index outside the list.
    return monthNames.value(ym.mid(5).toInt() - 1) + u' ' + ym.left(4);
}

QString query(const RecordedRequest &request, const QString &name)
{
    // Empty when the parameter is absent. Percent-encoding is decoded but "+" stays a plus, so the
    // key "best of" has to arrive as "best%20of".
    return QUrlQuery(request.query).queryItemValue(name, QUrl::FullyDecoded);
}

// A demo item's identifier: the programme's index, the month without its dash, the item's rank.
QString demoVid(int programme, const QString &ym, int rank)
{
    // Programme 2, "2026-10", rank 3 gives "22026103". The month is copied first because remove()
    // edits in place.
    return QString::number(programme) + QString(ym).remove(u'-') + QString::number(rank);
}

// The media file behind an item, by its rank; empty for an item that cannot be played.
QString demoFile(int rank)
{
    // The lengths match the "duration" that demoItem() announces for the same ranks. Ranks 2 and 3
    // have no file: open() refuses them before it gets here.
    switch (rank) {
    case 0:
        return u"replay150.mp4"_s;
    case 1:
        return u"replay60.mp4"_s;
    case 4:
        return u"replay20.mp4"_s;
    default:
        return {};
    }
}

// The five items of a programme's month: ready, free in 90 s, gone, in preparation, a short one
// without date.
QJsonObject demoItem(int programme, const QString &ym, int rank)
{
    const Programme &p = programmes[programme];
    const QString day = QString::number(12 + rank) + u'/' + ym.mid(5);
    // The defaults describe a playable item; each rank below overrides only what differs. Rank 0
    // of "2026-12" is dated "12/12", rank 1 "13/12".
    QJsonObject item{{u"vid"_s, demoVid(programme, ym, rank)},
                     {u"kind"_s, QString::fromUtf16(p.title)},
                     {u"date"_s, day},
                     {u"ready"_s, true},
                     {u"dead"_s, false},
                     {u"public_in"_s, 0}};
    switch (rank) {
    case 0:
        item[u"label"_s] = QString(QString::fromUtf16(p.title) + u" du " + day);
        item[u"duration"_s] = 150;
        break;
    case 1:
        item[u"label"_s] = QString(QString::fromUtf16(p.title) + u" : les coulisses");
        item[u"duration"_s] = 60;
        // A fixed figure that does not count down: open() refuses this item for as long as the
        // member is not premium.
        item[u"public_in"_s] = 90;
        break;
    case 2:
        item[u"label"_s] = u"L'épisode retiré"_s;
        item[u"dead"_s] = true;
        item[u"dead_reason"_s] = u"Retiré à la demande de la production."_s;
        break;
    case 3:
        item[u"label"_s] = u"La soirée d'hier"_s;
        item[u"ready"_s] = false;
        break;
    default:
        item[u"label"_s] = u"Le débrief"_s;
        item[u"duration"_s] = 20;
        item.remove(u"date"_s);
        break;
    }
    return item;
}

QJsonObject bulkItem(int n)
{
    // Identifiers count from 0 and labels from 1: n = 0 is "b0", "Replay n°1". There is no
    // "public_in", which open() reads as 0, hence already public.
    return {{u"vid"_s, QString(u"b" + QString::number(n))},
            {u"label"_s, QString(u"Replay n°" + QString::number(n + 1))},
            {u"kind"_s, u"Prime"_s},
            {u"date"_s, u"12/12"_s},
            {u"duration"_s, 20},
            {u"ready"_s, true},
            {u"dead"_s, false}};
}

int programmeIndex(const QString &key)
{
    for (int i = 0; i < int(std::size(programmes)); ++i) {
        if (key == QString::fromUtf16(programmes[i].key))
            return i;
    }
    // A missing or unknown key selects the first programme, so the catalogue has a valid index to
    // work with.
    return 0;
}

Reply refused(const QString &code)
{
    return Reply::error(403, code);
}
} // namespace

Replays::Replays(DevService &service, const Recordings &recordings) : m_service(service), m_recordings(recordings)
{
    // Needed for the demo state: the member initialisers alone would leave m_left null, which
    // means no allowance at all.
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
    m_tier = u"sd"_s;
    m_refuse.clear();
    m_size = 0;
    m_access = false;
    // Forgetting the grants makes an episode opened earlier today cost a free replay again.
    m_granted.clear();
    m_lastOpened.clear();
}

bool Replays::grantedToday(const QString &vid) const
{
    // A session that has opened nothing yields an empty identifier, and an unknown episode a null
    // date, which never equals today. Old entries stay in the hash and simply stop matching when
    // the date changes. Grants are kept by episode, not by session.
    return !vid.isEmpty() && m_granted.value(vid) == QDate::currentDate();
}

QJsonObject Replays::demoAds() const
{
    return {
        {u"replay_preroll"_s, 1}, {u"replay_mid_mins"_s, 1},
        {u"break_ads"_s, 1},      {u"tags"_s, QJsonArray{QString(m_service.origin() + u"/vast/inline?d=5&skip=hms")}},
        {u"skip_sec"_s, 0},       {u"vip_pitch"_s, u"Zéro pub en replay avec VIP"_s}};
}

void Replays::addRoutes()
{
    m_service.route(u"/api/v1/replays.php"_s, [this](const RecordedRequest &r) {
        // Checked here because catalogue() and entitlement() do not look at the session; access()
        // and open() do it themselves. The handlers capture this object, so it must outlive the
        // routes.
        if (m_service.sessions().of(r).isEmpty())
            return Reply::error(401, u"member_required"_s);
        return query(r, u"peek"_s) == u"1" ? entitlement() : catalogue(r);
    });
    m_service.route(u"/sys/replay_access.php"_s, [this](const RecordedRequest &r) { return access(r); });
    m_service.route(u"/sys/vod_open.php"_s, [this](const RecordedRequest &r) { return open(r); });
    m_service.route(u"/_dev/replays"_s, [this](const RecordedRequest &r) { return steer(r); });
}

std::optional<Reply> Replays::refusal(const QString &step) const
{
    const QString code = m_refuse.value(step);
    return code.isEmpty() ? std::nullopt : std::optional(refused(code));
}

Reply Replays::catalogue(const RecordedRequest &request) const
{
    const int p = programmeIndex(query(request, u"p"_s));
    const Programme &programme = programmes[p];
    QJsonArray programs, months, items;
    for (const Programme &each : programmes)
        programs.append(QJsonObject{{u"key"_s, QString::fromUtf16(each.key)},
                                    {u"emoji"_s, QString::fromUtf16(each.emoji)},
                                    {u"title"_s, QString::fromUtf16(each.title)}});
    QString ym = query(request, u"mois"_s);
    // An absent month, or one the programme lacks, becomes its newest: "quotidienne" with
    // "2026-11" answers "2026-12".
    if (!programme.months.contains(ym))
        ym = programme.months.front();
    for (const QString &month : programme.months)
        months.append(QJsonObject{{u"ym"_s, month}, {u"label"_s, monthLabel(month)}});
    for (int rank = 0; rank < (m_size > 0 ? m_size : itemsPerMonth); ++rank)
        items.append(m_size > 0 ? bulkItem(rank) : demoItem(p, ym, rank));
    QJsonObject answer{{u"ok"_s, true},
                       {u"programs"_s, programs},
                       {u"program"_s, programs.at(p)},
                       {u"months"_s, months},
                       {u"month"_s, QJsonObject{{u"ym"_s, ym}, {u"label"_s, monthLabel(ym)}}},
                       {u"items"_s, items}};
    if (!m_premium && !m_left.isNull())
        answer[u"quota"_s] = QJsonObject{{u"remaining"_s, m_left}, {u"limit"_s, m_limit}};
    return Reply::json(answer);
}

Reply Replays::entitlement() const
{
    if (auto no = refusal(u"peek"_s))
        return *no;
    QJsonObject answer{{u"ok"_s, true}, {u"premium"_s, m_premium}};
    // Three cases: never steered gives the demo's ads, steered to null leaves the key out,
    // anything else is answered as it was set.
    const QJsonValue ads = m_ads.value_or(demoAds());
    if (!ads.isNull())
        answer[u"ads"_s] = ads;
    return Reply::json(answer);
}

Reply Replays::access(const RecordedRequest &request)
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::error(401, u"member_required"_s);
    const QString step = query(request, u"a"_s);
    // The step must be given twice, in the query and in the form, with the same value.
    if (request.method != u"POST" || request.formField(u"a") != step)
        return Reply::error(400, u"bad_request"_s);
    if (step == u"claim") {
        // A flag and not a count: claiming twice still pays for one opening.
        m_access = true;
        return Reply::ok();
    }
    if (step != u"start")
        return Reply::error(400, u"bad_request"_s);
    if (auto no = refusal(u"start"_s))
        return *no;
    // The form names no episode: the session's last opened one is the one watched again.
    if (grantedToday(m_lastOpened.value(m_service.sessions().of(request)))) {
        m_access = true;
        return Reply::ok({{u"granted"_s, true}, {u"remaining"_s, 0}}); // counted once a day
    }
    // Comes after the check for an episode granted today, so that watching it again works with
    // nothing left. A null m_left is not a number and sets no limit.
    if (m_left.isDouble() && m_left.toDouble() <= 0)
        return refused(u"daily_limit"_s);
    // With the demo's 15 seconds this answers "granted" false, "remaining" 15, and drops any
    // access not yet spent; a wait of 0 grants at once.
    m_access = m_wait <= 0;
    return Reply::ok({{u"granted"_s, m_access}, {u"remaining"_s, m_wait}});
}

QJsonObject Replays::item(const QString &vid) const
{
    if (m_size > 0) {
        bool isNumber = false;
        const int n = vid.mid(1).toInt(&isNumber);
        return vid.startsWith(u'b') && isNumber && n >= 0 && n < m_size ? bulkItem(n) : QJsonObject();
    }
    // Undoes demoVid(): "12026121" splits into programme 1, month "2026-12", rank 1.
    const int p = vid.left(1).toInt();
    const QString ym = vid.mid(1, 4) + u'-' + vid.mid(5, 2);
    const int rank = vid.mid(7).toInt();
    const QString expected = demoVid(p, ym, rank);
    // The index is checked before it is used on the table. Comparing with the rebuilt identifier
    // catches what toInt() lets through: "x2026120" parses as programme 0 but rebuilds as
    // "02026120", and "020261201" loses a zero.
    if (vid.size() < 8 || p >= int(std::size(programmes)) || !programmes[p].months.contains(ym) || rank >= itemsPerMonth
        || expected != vid)
        return {};
    return demoItem(p, ym, rank);
}

Reply Replays::open(const RecordedRequest &request)
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::error(401, u"member_required"_s);
    // Only the end of the address is compared, so a Referer with a query after "replays.php" is
    // refused.
    if (!request.header("Referer").endsWith("/replays.php"))
        return Reply::error(403, u"forbidden"_s, u"the replays page opens replays"_s);
    if (auto no = refusal(u"open"_s))
        return *no;
    const QString vid = query(request, u"v"_s);
    // Recordings are looked up first; a match skips every check on catalogue items below.
    QString file = m_recordings.mediaOf(vid);
    const bool recording = !file.isEmpty();
    if (!recording) {
        const QJsonObject it = item(vid);
        if (it.isEmpty())
            return Reply::error(404, u"unknown"_s);
        // Must precede the access checks, and cannot rely on "ready": the withdrawn item still has
        // it true.
        if (it[u"dead"].toBool())
            return refused(u"unavailable"_s);
        if (!it[u"ready"].toBool())
            return refused(u"preparing"_s);
        if (!m_premium && it[u"public_in"].toInt() > 0)
            return refused(u"not_public_yet"_s);
        if (!m_premium && !m_access && !grantedToday(vid))
            return refused(u"wait_required"_s);
        // An access granted for the episode watched again does not open another one past the limit.
        if (!m_premium && !grantedToday(vid) && m_left.isDouble() && m_left.toDouble() <= 0)
            return refused(u"daily_limit"_s);
        // item() has accepted the identifier by now, so the rank starts at position 7. Bulk items
        // share the one file that fits their 20 second duration.
        file = m_size > 0 ? u"replay20.mp4"_s : demoFile(vid.mid(7).toInt());
    }
    // Reached only once nothing refused the request; access() reads it to know which episode start
    // is about.
    m_lastOpened.insert(m_service.sessions().of(request), vid);
    // An m_src steered to "" is still set, so the empty address is answered rather than the
    // file's.
    QJsonObject answer{
        {u"ok"_s, true}, {u"src"_s, m_src.value_or(u"/media/vod/" + file)}, {u"tier"_s, m_premium ? u"hd"_s : m_tier}};
    if (!recording && !m_premium) {
        // Only the day's first opening spends the access and a free replay, 2 becoming 1. The test
        // must run before the insert, which makes it true.
        if (!grantedToday(vid)) {
            m_access = false;
            m_granted.insert(vid, QDate::currentDate());
            if (m_left.isDouble())
                m_left = std::max(0.0, m_left.toDouble() - 1);
        }
        if (m_left.isDouble())
            answer[u"remaining"_s] = m_left;
    }
    return Reply::json(answer);
}

Reply Replays::steer(const RecordedRequest &request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return Reply::badControl();
    const QJsonObject changes = doc.object();
    // Applied first, so the other keys of the same object act on the demo state:
    // {"reset":true,"left":0} gives the demo with nothing left.
    if (changes[u"reset"].toBool())
        reset();
    // contains() tells an absent key, which changes nothing, from one set to false, 0 or null.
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
    // Once set, only a reset brings the real media addresses back: null is stored as an empty
    // string.
    if (changes.contains(u"src"))
        m_src = changes[u"src"].toString();
    if (changes.contains(u"tier"))
        m_tier = changes[u"tier"].toString();
    if (changes.contains(u"size"))
        m_size = std::max(0, changes[u"size"].toInt());
    // Merged into the codes already set, so steps not named keep theirs; an absent "refuse" reads
    // as an empty object.
    const QJsonObject refuse = changes[u"refuse"].toObject();
    for (auto it = refuse.begin(); it != refuse.end(); ++it)
        m_refuse.insert(it.key(), it.value().toString());
    return Reply::ok();
}

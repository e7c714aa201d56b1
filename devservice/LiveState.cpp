// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveState.h"

#include "DevService.h"
#include "RecordedRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// Answers the live page's state requests from one JSON object kept in memory, which starts as the
// demo and which steer() edits key by key. A full answer is a copy of that object, completed with
// the stream addresses, the programme and the quota left. Beyond steering, only the queue's
// advance and the gate's opening are written back to it. The free seconds are held apart, spent by
// tick() and read by answer().
constexpr qint64 demoFreeSeconds = 300;

QJsonObject channel(const char16_t *key, const char16_t *emoji, const char16_t *title)
{
    return {{u"key"_s, QString::fromUtf16(key)},
            {u"emoji"_s, QString::fromUtf16(emoji)},
            {u"title"_s, QString::fromUtf16(title)},
            {u"chat"_s, QString::fromUtf16(key)}};
}

const QJsonArray channels{channel(u"maison", u"🏠", u"La Maison"), channel(u"jardin", u"🌿", u"Le Jardin")};
} // namespace

LiveState::LiveState(DevService &service) : m_service(service)
{
    reset();
}

void LiveState::reset()
{
    m_state = {};
    m_freeLeft = demoFreeSeconds;
    m_refuse.clear();
    m_streamSteered = false;
    m_window.reset();
}

void LiveState::addRoutes()
{
    m_service.route(u"/api/v1/live.php"_s, [this](const RecordedRequest &r) { return state(r); });
    m_service.route(u"/sys/live_free_tick.php"_s, [this](const RecordedRequest &r) { return tick(r); });
    m_service.route(u"/sys/grant_wait.php"_s, [this](const RecordedRequest &) { return grant(); });
    m_service.route(u"/sys/viewers.php"_s, [this](const RecordedRequest &r) { return viewers(r); });
    m_service.route(u"/_dev/live"_s, [this](const RecordedRequest &r) { return steer(r); });
}

QJsonObject LiveState::stream(const QString &nonce) const
{
    const auto address = [&](const char16_t *quality) {
        return QString(m_service.origin() + u"/live/" + QString::fromUtf16(quality) + u"/index.m3u8?n=" + nonce);
    };
    if (!premium())
        return {{u"url"_s, address(u"480")}, {u"url_eco"_s, address(u"480")}, {u"nonce"_s, nonce}};
    return {{u"url"_s, address(u"hd")},
            {u"url_mid"_s, address(u"hd_mid")},
            {u"url_eco"_s, address(u"480")},
            {u"nonce"_s, nonce}};
}

QJsonObject LiveState::offered(QJsonObject st) const
{
    // A steered stream is already in the state and must not be overwritten; otherwise the
    // addresses are built at each answer, so that a change of "premium" shows at once.
    if (!m_streamSteered)
        st[u"stream"_s] = stream(u"demo"_s);
    return st;
}

QJsonObject LiveState::demo() const
{
    const QString origin = m_service.origin();
    return {
        {u"ok"_s, true},
        {u"state"_s, u"play"_s},
        {u"title"_s, QString()},
        {u"emission"_s, true},
        {u"grace"_s, false},
        {u"premium"_s, false},
        {u"quality"_s, u"480p"_s},
        {u"sa_dual"_s, true},
        {u"sa_special"_s, true},
        {u"sa_pref"_s, u"live24"_s},
        {u"sa_label_tf1"_s, u"Émission TF1"_s},
        {u"free_quota"_s, QJsonObject{{u"applies"_s, true}, {u"antenna"_s, u"live24"_s}}},
        {u"ads"_s,
         QJsonObject{{u"preroll"_s, 1},
                     {u"tags"_s, QJsonArray{QString(origin + u"/vast/inline?d=15&skip=hms")}},
                     {u"skip_sec"_s, 0},
                     {u"break_mins"_s, 10},
                     {u"break_ads"_s, 1},
                     {u"breaks_paused"_s, false},
                     {u"vip_pitch"_s, u"Zéro pub avec VIP"_s}}},
    };
}

QJsonObject &LiveState::current()
{
    if (m_state.isEmpty())
        m_state = demo();
    return m_state;
}

// The state for one request: the channel asked for, the antenna served, the quota left, the queue.
QJsonObject LiveState::answer(const QString &chan, const QString &sa)
{
    QJsonObject &st = current();
    // The queue moves up one place at each request, and lets the member in at the front.
    if (st[u"state"].toString() == u"queue") {
        // From position 3, three requests answer 2, 1 and 0, the last already with "play". A
        // missing position counts as 1, so the first request lets the member in.
        const qint64 position = st[u"position"].toInteger(1) - 1;
        st[u"position"_s] = position;
        if (position <= 0)
            st[u"state"_s] = u"play"_s;
    }
    // Copied only now, after the queue has moved, so that the reply carries the new position and
    // state.
    QJsonObject out = offered(st);
    // Steering may give other channels; the programme is the one asked for, else the first.
    const QJsonArray list = st.contains(u"channels") ? st[u"channels"].toArray() : channels;
    QJsonObject program = list.at(0).toObject(); // none when steered to no channel at all
    // The loop runs to the end: if two channels share a key, the last one wins. An empty or
    // unknown key leaves the first channel.
    for (const QJsonValue &c : list) {
        if (c[u"key"].toString() == chan)
            program = c.toObject();
    }
    const bool house = program[u"key"].toString() == u"maison";
    out[u"program"_s] = program;
    out[u"channels"_s] = list;
    out[u"sa_dual"_s] = house && st[u"sa_dual"].toBool();
    // The antenna asked for goes into this reply only; a later request without one gets the kept
    // preference again.
    if (house && !sa.isEmpty())
        out[u"sa_pref"_s] = sa;
    QJsonObject quota = out[u"free_quota"].toObject();
    quota[u"remaining"_s] = m_freeLeft;
    out[u"free_quota"_s] = quota;
    // Only the reply turns to "free_limit"; the kept state stays "play", so giving seconds back
    // through steer() is enough to resume. A gate or a queue is still shown as such with nothing
    // left.
    if (quota[u"applies"].toBool() && m_freeLeft <= 0 && out[u"state"].toString() == u"play") {
        out[u"state"_s] = u"free_limit"_s;
        out[u"message"_s] = u"Reviens demain pour 5 minutes de plus, ou passe VIP."_s;
    }
    return out;
}

Reply LiveState::state(const RecordedRequest &request)
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::json(QJsonObject{{u"ok"_s, true}, {u"state"_s, u"member_wall"_s}, {u"reason"_s, u"login"_s}});
    // Checked before answer(), so a refused request does not move the queue.
    if (!m_refuse.isEmpty())
        return Reply::error(429, m_refuse);
    const QUrlQuery query(request.query);
    return Reply::json(answer(query.queryItemValue(u"p"_s, QUrl::FullyDecoded), query.queryItemValue(u"sa"_s)));
}

Reply LiveState::tick(const RecordedRequest &request)
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::error(401, u"login"_s);
    // The spent quota is told with status 200, so the client has to read the body to notice it.
    if (m_freeLeft <= 0)
        return Reply::error(200, u"live_free_limit"_s);
    m_freeLeft -= QJsonDocument::fromJson(request.body)[u"add"].toInteger();
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"remaining"_s, m_freeLeft}});
}

// The service counts a viewer of the live page only, asked as the page asks.
Reply LiveState::viewers(const RecordedRequest &request) const
{
    // The query is compared as raw text, so "on=live&ping=1" is refused although it holds the same
    // parameters.
    if (request.query != u"ping=1&on=live" || request.header("Referer") != (m_service.origin() + u"/live.php").toUtf8())
        return Reply::error(403, u"forbidden"_s, u"a viewer ping comes from the live page, as ping=1&on=live"_s);
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"viewers"_s, 1234}});
}

Reply LiveState::grant()
{
    if (current()[u"state"].toString() == u"gate")
        current()[u"state"_s] = u"play"_s;
    return Reply::json(QJsonObject{{u"ok"_s, true}});
}

Reply LiveState::steer(const RecordedRequest &request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return Reply::error(400, u"bad_json"_s, u"give a JSON object"_s);
    QJsonObject changes = doc.object();
    // Taken out and checked before anything changes, so a bad window leaves the state untouched,
    // even with "reset" beside it. A value such as 2.5 fails because toInteger() gives 0 for it.
    const QJsonValue window = changes.take(u"window");
    if (!window.isUndefined()
        && !(window.isDouble() && window.toDouble() == window.toInteger() && window.toInteger() >= 1
             && window.toInteger() <= maxWindow))
        return Reply::error(400, u"bad_window"_s,
                            u"give \"window\" as a whole number of segments, 1 to "_s + QString::number(maxWindow));
    // Reset comes before the other keys, so {"reset": true, "free_seconds": 10} gives the demo
    // with 10 seconds. The keys that act are taken out, or the loop below would store them in the
    // state.
    if (changes.take(u"reset").toBool())
        reset();
    if (!window.isUndefined())
        m_window = int(window.toInteger());
    if (changes.contains(u"free_seconds"))
        m_freeLeft = changes.take(u"free_seconds").toInteger();
    if (changes.contains(u"refuse"))
        m_refuse = changes.take(u"refuse").toString();
    // Only looked at, not taken: the loop below still has to store the stream itself.
    if (changes.contains(u"stream"))
        m_streamSteered = true;
    QJsonObject &st = current();
    // Values are replaced whole, not merged: giving "ads" with "preroll" alone drops the demo's
    // tags and breaks.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        st[it.key()] = it.value();
    return Reply::json(offered(st));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The playing side of the live model: stream and quality, heartbeats and free seconds, mid-roll
// breaks, stream recovery.

#include "LiveModel.h"

#include "Clock.h"
#include "Endpoints.h"
#include "PercentEncode.h"
#include "Site.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <iterator>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 beatMs = 30'000;
constexpr qint64 freeSecondsPerBeat = 30;
constexpr int retryLimit = 7;
// Between the reloads that follow the recovery limit, while no picture shows: a dead media host
// is then asked a few times a minute, not without pause.
constexpr qint64 reloadBackoffMs[] = {5'000, 10'000, 20'000, 40'000, 60'000};
constexpr qint64 minuteMs = 60'000;

QString labelOf(const QString &url)
{
    if (url.contains(u"/480/") || url.contains(u"_low/"))
        return u"480p"_s;
    if (url.contains(u"/720/") || url.contains(u"_mid/"))
        return u"720p"_s;
    return u"HD 1080p"_s;
}
} // namespace

QList<LiveModel::Quality> LiveModel::qualities() const
{
    QList<Quality> out;
    QStringList taken;
    for (const QString &url : {m_hd, m_st[u"stream"][u"url_mid"].s(), m_eco}) {
        if (url.isEmpty() || taken.contains(url))
            continue;
        taken.append(url);
        out.append({labelOf(url), url});
    }
    if (out.size() >= 2) {
        const QString nonce = percentEncode(m_st[u"stream"][u"nonce"].s());
        out.prepend({u"Auto"_s, Site::origin() + Endpoints::hlsMaster + nonce});
    }
    return out;
}

void LiveModel::showQualities()
{
    QList<J> rows;
    for (const Quality &q : qualities())
        rows.append(J(QJsonObject{{u"label"_s, q.label}, {u"url"_s, q.url}}));
    m_qualityRows->replace(rows);
    Q_EMIT qualityChanged();
}

QString LiveModel::selected() const
{
    const QList<Quality> list = qualities();
    for (const Quality &q : list) {
        if (q.label == m_quality)
            return q.url;
    }
    return list.isEmpty() ? m_hd : list.front().url;
}

void LiveModel::playSelected()
{
    m_video->play(selected(), referer(), 0);
}

void LiveModel::pick(const QString &label)
{
    m_quality = label;
    showQualities();
    playSelected();
}

void LiveModel::beginPlay()
{
    m_loops.stop(); // one heartbeat loop and one mid-roll timer, whatever came before
    m_beating = false;
    m_hd = m_st[u"stream"][u"url"].s();
    m_eco = m_st[u"stream"][u"url_eco"].s();
    showQualities();
    setPhase(Play);
    playSelected();

    const J ads = m_st[u"ads"];
    if (ads.value().isObject() && !ads[u"breaks_paused"].b() && !ads[u"tags"].arr().isEmpty()) {
        const qint64 minutes = ads[u"break_mins"].i();
        const int count = int(std::clamp<qint64>(ads[u"break_ads"].i(), 0, 100));
        midRollAfter((minutes < 4 ? 3 : std::min<qint64>(minutes, 24 * 60)) * minuteMs, count, m_loops.token());
    }
}

// The heartbeats of a play start with its first picture: a stream that never shows one neither
// counts the member as a viewer nor spends free seconds.
void LiveModel::pictureShown()
{
    if (m_beating || m_phase != Play || !m_alive)
        return;
    m_beating = true;
    beat();
    loop(beatMs, &LiveModel::beat, m_loops.token());
}

QCoro::Task<> LiveModel::midRollAfter(qint64 ms, int count, Tasks::Token token)
{
    const bool slept = co_await Clock::instance().sleep(ms, token);
    if (!slept)
        co_return;
    stopLoops();
    m_adsSeen = false;
    setPhase(Ads, count, true);
}

QCoro::Task<> LiveModel::beat()
{
    const Tasks::Token token = m_life.token();
    co_await Site::api(Endpoints::viewersPing, std::nullopt, {}, referer(), token);
    const J quota = m_st[u"free_quota"];
    if (!token.live() || !quota[u"applies"].b())
        co_return;
    const QJsonObject tick{{u"add"_s, freeSecondsPerBeat}, {u"sa"_s, quota[u"antenna"].s()}};
    const Answer answer =
        co_await Site::api(Endpoints::liveFreeTick, QJsonDocument(tick).toJson(QJsonDocument::Compact),
                           u"application/json"_s, referer(), token);
    if (!token.live() || !m_alive)
        co_return;
    if (answer.ok()) {
        setRemaining(m_remaining - freeSecondsPerBeat);
        if (m_remaining <= 0)
            co_await load();
    } else if (answer.error && answer.error->code == u"live_free_limit") {
        co_await load();
    }
}

QCoro::Task<> LiveModel::resign()
{
    // A load meanwhile outdates it: a late stream refresh would replace the new state's addresses.
    const Tasks::Token token = m_loops.token();
    if (++m_retries >= retryLimit) {
        const int late = std::min<int>(m_retries - retryLimit, std::size(reloadBackoffMs));
        if (late > 0)
            co_await reloadAfter(reloadBackoffMs[late - 1], m_loops.token());
        else
            co_await load();
        co_return;
    }
    const QString nonce = percentEncode(m_st[u"stream"][u"nonce"].s());
    const Answer answer = co_await Site::api(Endpoints::stream + nonce, std::nullopt, {}, referer(), token);
    if (!token.live())
        co_return;
    if (answer.ok()) {
        const QString url = answer.json[u"url"].s(), eco = answer.json[u"url_eco"].s();
        if (!url.isEmpty())
            m_hd = url;
        if (!eco.isEmpty())
            m_eco = eco;
        showQualities();
    } else if (answer.error && answer.error->status == 403) {
        co_await load();
        co_return;
    }
    co_await Clock::instance().sleep(std::min(m_retries, 8) * 1000, token);
    // Only while the stream is what the stage shows: a reload meanwhile may have moved on.
    if (token.live() && m_alive && m_phase == Play)
        playSelected();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdRunner.h"

#include "AdsLog.h"
#include "Clock.h"
#include "Site.h"
#include "Vast.h"
#include "WebAddress.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 stallMs = 10'000; // an ad that has not started by then is given up

// Whole seconds for a label, rounded up; a document's absurd times cannot overflow it.
qint64 ceilSeconds(double seconds, double least)
{
    // Time past the ad's end reads 0: 30 s of ad at 31.5 s gives ceil(-1.5) = -1, raised to a
    // `least` of 0.
    return qint64(std::clamp(std::ceil(seconds), least, 1e9));
}
const QString startEvent = u"start"_s;
} // namespace

AdRunner::AdRunner(QObject *parent) : QObject(parent), m_video(new Video(this))
{
    // The callbacks hold the runner through the Video it owns: they die with it.
    m_video->onTick = [this](double t) { progress(t); };
    // The event goes first: next() drops the ad, and with it the tracking addresses that fire()
    // needs.
    m_video->onEnd = [this] {
        fire(u"complete"_s);
        next();
    };
    m_video->onFail = [this] {
        qCInfo(lcAds) << "ad" << m_idx + 1 << "of" << m_count << "given up: the player failed";
        if (m_ad)
            Vast::ping(m_ad->errors, u"405"_s);
        next();
    };
}

AdRunner::AdRunner(const J &ads, int count, bool preferShort, QObject *parent) : AdRunner(parent)
{
    setAds(AdPlan::from(ads));
    m_count = count;
    m_preferShort = preferShort;
}

AdRunner::~AdRunner()
{
    stop();
}

void AdRunner::setAds(const AdPlan &ads)
{
    m_ads = ads;
    Q_EMIT configured();
}

void AdRunner::start()
{
    // Deferred to the event loop because next() calls this from inside the player's own callbacks,
    // which return before the next load begins.
    QTimer::singleShot(0, this, [this] { load(); });
}

void AdRunner::stop()
{
    // Set first, so that neither next() nor finish() can carry the break on or emit `done`
    // afterwards.
    m_finished = true;
    m_stall.stop();
    m_loading.stop();
    m_video->stop();
}

QCoro::Task<> AdRunner::load()
{
    const Tasks::Token token = m_loading.token();
    setLabels(u"Publicité…"_s, m_skipLabel, m_canSkip, m_hasLink);
    std::optional<VastAd> found;
    for (const QString &tag : std::as_const(m_ads.tags)) {
        found = co_await Vast::load(tag, m_preferShort, token);
        // The runner may have been destroyed during the wait, so a dead token ends the coroutine
        // before any member is read again.
        if (!token.live())
            co_return;
        if (found)
            break;
    }
    m_ad = found;
    // A stop() that came between start() and this queued load shows here, as the token was taken
    // after it.
    if (m_finished)
        co_return;
    // One ad without an answer ends the whole break: with a count of 3, nothing for the second
    // means the third is not asked for.
    if (!m_ad) {
        qCInfo(lcAds) << "no ad in" << m_ads.tags.size() << "tags: the break ends";
        finish();
        co_return;
    }
    m_video->play(m_ad->mediaUrl, Site::origin() + u'/', 0);
    m_stall.stop();
    watch(m_stall.token());
}

QCoro::Task<> AdRunner::watch(Tasks::Token token)
{
    const bool slept = co_await Clock::instance().sleep(stallMs, token);
    if (slept && m_ad && !m_fired.contains(startEvent)) {
        qCInfo(lcAds) << "ad" << m_idx + 1 << "of" << m_count << "given up: not started after" << stallMs << "ms";
        Vast::ping(m_ad->errors, u"402"_s);
        next();
    }
}

void AdRunner::progress(double t)
{
    // A tick at 0 is not a start: impressions wait until media time moves.
    if (!m_ad || t <= 0)
        return;
    // This reference dies with m_ad, which skip() clears through next(), so setLabels(), whose
    // signal can run other code, comes last.
    const VastAd &ad = *m_ad;
    bool hasLink = m_hasLink;
    if (!m_fired.contains(startEvent)) {
        // This entry keeps the impressions from going out twice and tells watch() that the ad has
        // started.
        m_fired.insert(startEvent);
        m_stall.stop();
        Vast::ping(ad.impressions);
        ping(u"creativeView"_s);
        ping(startEvent);
        hasLink = !ad.clickThrough.isEmpty();
    }
    const std::pair<double, const char *> quartiles[] = {
        {0.25, "firstQuartile"}, {0.5, "midpoint"}, {0.75, "thirdQuartile"}};
    // A 30 s ad has its marks at 7.5, 15 and 22.5 s. A tick that jumps from 7 to 16 s sends the
    // first two together, and fire() ignores those already sent.
    for (const auto &[share, event] : quartiles) {
        if (t >= share * ad.duration)
            fire(QString::fromLatin1(event));
    }
    const QString position = m_count < 2 ? QString() : u"%1/%2 "_s.arg(m_idx + 1).arg(m_count);
    const qint64 remaining = ceilSeconds(ad.duration - t, 0);
    const QString label = u"Publicité "_s + position + u"· " + QString::number(remaining) + u" s";

    // A positive service delay replaces the ad's own offset, even a shorter one. With neither,
    // there is no skip button.
    const std::optional<double> skipAt = m_ads.skipSec > 0 ? std::optional<double>(m_ads.skipSec) : ad.skipOffset;
    if (!skipAt) {
        setLabels(label, QString(), m_canSkip, hasLink);
        return;
    }
    const bool canSkip = t >= *skipAt;
    // With an offset of 5 s, a tick at 3.2 s shows ceil(1.8) = 2 seconds left.
    const QString skipLabel =
        canSkip ? u"Passer ⏭"_s : u"Passer dans "_s + QString::number(ceilSeconds(*skipAt - t, 1)) + u" s";
    setLabels(label, skipLabel, canSkip, hasLink);
}

void AdRunner::skip()
{
    fire(u"skip"_s);
    next();
}

void AdRunner::learnMore()
{
    if (!m_ad)
        return;
    const QUrl landing(m_ad->clickThrough, QUrl::StrictMode);
    // Only web pages leave the program: an ad must not make it open files or other handlers.
    if (!isWebAddress(landing))
        return;
    Vast::ping(m_ad->clickTracking);
    QDesktopServices::openUrl(landing);
}

void AdRunner::next()
{
    // A late end, failure or skip finds no ad and does nothing, so the index moves once per ad.
    if (m_finished || !m_ad)
        return;
    m_stall.stop();
    // Cleared before the player stops, so that a callback set off by the stop finds no ad to
    // report on.
    m_ad.reset();
    m_fired.clear();
    setLabels(m_label, QString(), m_canSkip, false);
    m_video->stop();
    if (++m_idx < m_count)
        start();
    else
        finish();
}

void AdRunner::fire(const QString &event)
{
    if (!m_ad || m_fired.contains(event))
        return;
    m_fired.insert(event);
    ping(event);
}

// The caller must have checked m_ad, which is dereferenced here. An event the document does not
// track sends nothing.
void AdRunner::ping(const QString &event) const
{
    const auto urls = m_ad->tracking.constFind(event);
    if (urls != m_ad->tracking.constEnd())
        Vast::ping(*urls);
}

void AdRunner::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_stall.stop();
    m_video->stop();
    Q_EMIT done();
}

void AdRunner::setLabels(const QString &label, const QString &skipLabel, bool canSkip, bool hasLink)
{
    // progress() calls this at each tick, while the texts change about once a second: bindings are
    // woken only by a real change.
    if (label == m_label && skipLabel == m_skipLabel && canSkip == m_canSkip && hasLink == m_hasLink)
        return;
    m_label = label;
    m_skipLabel = skipLabel;
    m_canSkip = canSkip;
    m_hasLink = hasLink;
    Q_EMIT changed();
}

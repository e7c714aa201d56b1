// SPDX-License-Identifier: GPL-3.0-or-later
// The live model: first its access side (the state request, the pre-roll decision, the gate and the
// queue), then its playing side (the stream in the quality chosen, heartbeats and free seconds,
// mid-roll breaks, stream recovery). The qualities offered are LiveQualities' own.

#include "LiveModel.h"

#include "Clock.h"
#include "Endpoints.h"
#include "LiveLog.h"
#include "LiveTexts.h"
#include "NowPlaying.h"
#include "PercentEncode.h"
#include "Profile.h"
#include "Site.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {
// Asks the service for the live state, keeps it in m_st and turns it into one phase for the
// screen. load() stops the current stage, stores the answer and refreshes lists and texts, then
// decide() picks ads, play, gate or info. Timers and countdowns carry a token of m_loops, so
// stopLoops() cancels them together. A failed request leaves m_st as it was and goes through
// failed(), which may schedule the next load().
constexpr qint64 queueReloadMs = 10'000;
constexpr qint64 gateStepMs = 500;
// While the service cannot be reached, or fails inside (5xx), the page asks again by itself, less
// often after a while. A refusal (4xx) would be refused again: it waits for the member's retry.
constexpr qint64 unreachableRetryMs = 10'000;
constexpr qint64 unreachableSlowRetryMs = 30'000;
// Counted from the first failure of an outage: one at 119 s is retried after 10 s, one at 120 s
// after 30 s.
constexpr qint64 unreachableSlowAfterMs = 120'000;

// The walls the screen words itself; any other means the service does not know the member.
bool signInWall(const J &st)
{
    // Must name the same reasons as wall() in LiveTexts.cpp: one missing here would also emit
    // signedOut().
    static const QStringList known{u"unverified"_s, u"phone_required"_s, u"banned"_s};
    return st[u"state"].s() == u"member_wall" && !known.contains(st[u"reason"].s());
}

// A list whose roles read the same-named texts of its items.
Rows *textRows(std::initializer_list<const char *> names, QObject *parent)
{
    Rows::Roles roles;
    for (const char *name : names)
        roles.append({name, [key = QString::fromLatin1(name)](const J &item) -> QVariant { return item[key].s(); }});
    return new Rows(roles, parent);
}

// The playing side.
constexpr qint64 beatMs = 30'000;
constexpr qint64 freeSecondsPerBeat = 30;
constexpr int retryLimit = 7;
// Between the reloads that follow the recovery limit, while no picture shows: a dead media host
// is then asked a few times a minute, not without pause.
constexpr qint64 reloadBackoffMs[] = {5'000, 10'000, 20'000, 40'000, 60'000};
constexpr qint64 minuteMs = 60'000;
const QString backBufferKey = u"live/back_buffer_mb"_s;
constexpr qint64 defaultBackBufferMB = 150; // about five minutes of 720p
constexpr qint64 maxBackBufferMB = 2048;
} // namespace

LiveModel::LiveModel(QObject *parent)
    : QObject(parent),
      m_qualities(new LiveQualities(this)),
      m_video(new Video(this)),
      m_channels(textRows({"key", "title"}, this)),
      m_antennas(textRows({"key", "title"}, this)),
      m_infoButtons(textRows({"label", "command"}, this))
{
    m_video->backBytes = backBufferBytes();
    connect(m_video, &Video::behindChanged, this, &LiveModel::behindChanged);
    connect(m_qualities, &LiveQualities::changed, this, &LiveModel::qualityChanged);
}

QString LiveModel::referer()
{
    return Site::origin() + Endpoints::livePage;
}

void LiveModel::start()
{
    m_alive = true;
    m_video->onFail = [this] {
        // A failure reported after stop() must not start a recovery.
        if (!m_alive)
            return;
        setRecovering(true);
        resign();
    };
    // A live stream has no natural end, so an end is recovered like a failure.
    m_video->onEnd = m_video->onFail;
    m_video->onTick = [this](double t) {
        setRecovering(false);
        // The count restarts only once a tick passes 1: a stream that dies at its very start keeps
        // adding up towards the retry limit in resign().
        if (t > 1)
            m_retries = 0;
        pictureShown();
    };
    load();
}

void LiveModel::stop()
{
    m_alive = false;
    stopLoops();
}

void LiveModel::stopLoops()
{
    m_loops.stop();
    // Lets the next first picture start the heartbeats again; left true, pictureShown() would
    // return early.
    m_beating = false;
    m_video->stop();
    setRecovering(false);
}

QString LiveModel::statePath() const
{
    // With m_chan "x" and m_sa "live24" the query is "?p=x&sa=live24"; with both empty there is
    // none.
    QStringList pairs;
    if (!m_chan.isEmpty())
        pairs.append(u"p=" + percentEncode(m_chan));
    if (!m_sa.isEmpty())
        pairs.append(u"sa=" + m_sa); // the service reads the antenna as it is sent
    return Endpoints::live + (pairs.isEmpty() ? QString() : u'?' + pairs.join(u'&'));
}

QCoro::Task<> LiveModel::load()
{
    // Also cancels the token of a loop that is awaiting this load(), which is how that loop learns
    // to end.
    stopLoops();
    setError({});
    // Only the newest request's answer acts: two in flight would each start the playing loops.
    // Not cancelled by stop(): the answer is still kept, though nothing follows from it.
    m_request.stop();
    const Tasks::Token token = m_request.token();
    m_asking = true;
    const Answer answer = co_await Site::api(statePath(), std::nullopt, {}, referer(), token);
    // A dropped request leaves m_asking alone: the flag now belongs to the newer one.
    if (!token.live())
        co_return;
    m_asking = false;
    if (!answer.ok()) {
        if (m_alive)
            failed(answer);
        co_return;
    }
    // An answer ends the outage, so a later failure starts again with the short retry delay.
    m_unreachableSince = -1;
    m_st = answer.json;
    showState();
    if (!m_alive)
        co_return;
    if (signInWall(m_st))
        Q_EMIT signedOut();
    decide();
}

void LiveModel::showState()
{
    m_channels->replace(LiveTexts::channels(m_st));
    m_antennas->replace(LiveTexts::antennas(m_st));
    Q_EMIT stChanged();
    Q_EMIT freeMinutesChanged();
    showInfo();
    m_qualities->setStream(m_st[u"stream"]); // the list depends on the state's stream
}

void LiveModel::showInfo()
{
    m_infoButtons->replace(infoScreen().buttons);
    Q_EMIT infoChanged();
}

LiveProgram LiveModel::program() const
{
    return LiveProgram::from(m_st[u"program"]);
}

QString LiveModel::antenna() const
{
    // The antenna the service reports, which can differ from m_sa, the one asked for.
    return m_st[u"sa_pref"].s();
}

AdPlan LiveModel::ads() const
{
    return AdPlan::from(m_st[u"ads"]);
}

QString LiveModel::titleLine() const
{
    return LiveTexts::titleLine(m_st);
}

QString LiveModel::statusLine() const
{
    return LiveTexts::statusLine(m_st);
}

QString LiveModel::freeMinutesLine() const
{
    return LiveTexts::freeMinutesLine(m_st, m_remaining);
}

QString LiveModel::freeVersionLine() const
{
    return LiveTexts::freeVersionLine(m_st);
}

InfoScreen LiveModel::infoScreen() const
{
    return LiveTexts::infoScreen(m_st, m_error);
}

void LiveModel::failed(const Answer &answer)
{
    qCInfo(lcLive) << "live state not loaded:" << answer;
    if (answer.error && answer.error->status == 401)
        Q_EMIT signedOut();
    const bool devices = answer.error && answer.error->code == u"too_many_devices";
    const QString message = devices ? answer.error->data[u"message"].s() : QString();
    setError(devices ? (message.isEmpty() ? u"Trop d'appareils regardent sur ce compte."_s : message)
                     : u"Impossible de joindre le direct. Vérifie ta connexion."_s);
    setPhase(Info);
    if (answer.error && answer.error->status < 500)
        return;
    const qint64 now = Clock::instance().nowMs();
    if (m_unreachableSince < 0)
        m_unreachableSince = now;
    const bool longAway = now - m_unreachableSince >= unreachableSlowAfterMs;
    reloadAfter(longAway ? unreachableSlowRetryMs : unreachableRetryMs, m_loops.token());
}

QCoro::Task<> LiveModel::reloadAfter(qint64 ms, Tasks::Token token)
{
    const bool slept = co_await Clock::instance().sleep(ms, token);
    if (slept)
        co_await load();
}

void LiveModel::decide()
{
    setRemaining(m_st[u"free_quota"][u"remaining"].i());
    const J ads = m_st[u"ads"];
    const qint64 preroll = ads[u"preroll"].i();
    // m_adsSeen keeps a reload from showing the pre-roll again once a break was watched; a
    // mid-roll clears it when it starts and adsDone() sets it again.
    const bool prerollWanted = ads.value().isObject() && preroll >= 1 && !ads[u"tags"].arr().isEmpty() && !m_adsSeen;
    const int count = int(std::clamp<qint64>(preroll, 0, 100));
    const QString state = m_st[u"state"].s();
    if (state == u"play") {
        if (prerollWanted)
            setPhase(Ads, count, false);
        else
            beginPlay();
    } else if (state == u"gate") {
        const qint64 remaining = m_st[u"remaining"].i();
        // A positive "remaining" wins: 30 with a wait of 45 gives 30 s, 0 with the same wait gives
        // 45 s.
        const qint64 wait = remaining >= 1 ? remaining : m_st[u"wait"].i();
        // The end is a fixed moment, not a counter, so time spent on ads shortens the wait.
        // Clamping before the multiplication rules out overflow; zero or a negative wait makes
        // gate() ask for entry at once.
        m_gateEnd = Clock::instance().nowMs() + std::clamp<qint64>(wait, -1, 1'000'000'000) * 1000;
        if (prerollWanted)
            setPhase(Ads, count, false); // the gate keeps counting during the ads
        else
            beginGate();
    } else {
        setPhase(Info);
        // load() cancels this loop, so it runs one round; the next decide() starts another if the
        // member is still queued.
        if (state == u"queue")
            loop(queueReloadMs, &LiveModel::load, m_loops.token());
    }
}

void LiveModel::beginGate()
{
    // Ends any earlier countdown, so two cannot both ask for entry; the token below must be taken
    // after this.
    m_loops.stop();
    setPhase(Gate);
    gate(m_loops.token());
}

QCoro::Task<> LiveModel::gate(Tasks::Token token)
{
    while (token.live()) {
        // Worked out from the clock on each pass, so late wake-ups do not add up.
        const double d = double(m_gateEnd - Clock::instance().nowMs()) / 1000;
        // Rounded up: 0.4 s left still shows 1, and 0 appears only when the time is over.
        const double whole = std::ceil(d);
        setLeft(whole < 1 ? 0 : int(std::min(whole, 1e9)));
        if (d <= 0) {
            // The grant's own answer is not read; the state loaded next tells whether the member
            // may enter.
            co_await Site::api(Endpoints::grantWait, std::nullopt, {}, referer(), token);
            if (token.live())
                co_await load();
            co_return;
        }
        co_await Clock::instance().sleep(gateStepMs, token);
    }
}

QCoro::Task<> LiveModel::loop(qint64 ms, QCoro::Task<> (LiveModel::*action)(), Tasks::Token token)
{
    while (true) {
        // A cancelled sleep returns false, and the action is then not run.
        const bool slept = co_await Clock::instance().sleep(ms, token);
        if (!slept)
            co_return;
        co_await (this->*action)();
        if (!token.live()) // a reload cancels the loops, this one included
            co_return;
    }
}

void LiveModel::chooseChannel(const QString &key)
{
    // Compared with the channel served, not with m_chan, which stays empty until a choice is made.
    if (key == program().key)
        return;
    m_chan = key;
    m_sa.clear();
    Q_EMIT choiceChanged();
    load();
}

void LiveModel::chooseAntenna(const QString &antenna)
{
    if (antenna == this->antenna())
        return;
    m_sa = antenna;
    Q_EMIT choiceChanged();
    load();
}

void LiveModel::adsDone()
{
    // Set before the check below, so that decide() sees it when a request is still under way.
    m_adsSeen = true;
    if (!m_alive || m_asking) // the answer on its way decides, knowing the break was seen
        return;
    // Serves pre-roll and mid-roll alike: m_st still holds the state from before the break, and a
    // gate resumes towards the m_gateEnd that decide() set.
    if (m_st[u"state"].s() == u"gate")
        beginGate();
    else
        beginPlay();
}

void LiveModel::setPhase(Phase phase, int adsCount, bool midRoll)
{
    if (phase == m_phase && adsCount == m_adsCount && midRoll == m_midRoll)
        return;
    // All three fields change before the one signal they share, so a handler never sees a new
    // phase with an old count.
    m_phase = phase;
    m_adsCount = adsCount;
    m_midRoll = midRoll;
    Q_EMIT phaseChanged();
}

void LiveModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
    // The information screen puts the error before the state, so its text and buttons must follow
    // each change.
    showInfo();
}

void LiveModel::setRecovering(bool recovering)
{
    if (recovering == m_recovering)
        return;
    m_recovering = recovering;
    Q_EMIT recoveringChanged();
}

void LiveModel::setLeft(int left)
{
    if (left == m_left)
        return;
    m_left = left;
    Q_EMIT leftChanged();
}

void LiveModel::setRemaining(qint64 remaining)
{
    if (remaining == m_remaining)
        return;
    m_remaining = remaining;
    Q_EMIT remainingChanged();
    // The free-minutes line is built from m_remaining as well as the state, so it needs its own
    // signal here.
    Q_EMIT freeMinutesChanged();
}

// The playing side.
void LiveModel::playSelected()
{
    m_video->play(m_qualities->selected(), referer(), 0);
}

void LiveModel::pick(const QString &label)
{
    m_qualities->choose(label);
    playSelected();
}

void LiveModel::returnToLive()
{
    if (m_phase == Play && m_alive)
        playSelected();
}

QString LiveModel::liveIndicator() const
{
    return LiveTexts::liveIndicator(m_video->behind(), atLiveEdge);
}

qint64 LiveModel::backBufferBytes()
{
    const QVariant mb = Profile::settings(NowPlaying::soundFile(), NowPlaying::maxSoundBytes).value(backBufferKey);
    bool isNumber = false;
    const qint64 read = mb.toLongLong(&isNumber);
    return std::clamp<qint64>(isNumber ? read : defaultBackBufferMB, 0, maxBackBufferMB) * 1024 * 1024;
}

void LiveModel::beginPlay()
{
    m_loops.stop(); // one heartbeat loop and one mid-roll timer, whatever came before
    m_beating = false;
    m_qualities->takeAddresses();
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
        m_qualities->renew(answer.json);
    } else if (answer.error && answer.error->status == 403) {
        co_await load();
        co_return;
    }
    co_await Clock::instance().sleep(std::min(m_retries, 8) * 1000, token);
    // Only while the stream is what the stage shows: a reload meanwhile may have moved on.
    if (token.live() && m_alive && m_phase == Play)
        playSelected();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayModel.h"

#include "Clock.h"
#include "Endpoints.h"
#include "PercentEncode.h"
#include "ReplaysLog.h"
#include "ResumeStore.h"
#include "Site.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// The countdown reads the clock twice a second, so the seconds shown lag by about half a second at
// most; setLeft drops the repeats.
constexpr qint64 countdownStepMs = 500;
constexpr double seekStep = 3;    // a step of this much or more is a seek, not watching
constexpr double resumeAbove = 5; // stopping before this keeps nothing
// One year in seconds, a ceiling that keeps the multiplication to milliseconds far from overflow.
constexpr qint64 longestWaitS = 86'400 * 365;
constexpr qint64 mostAds = 100;
constexpr double healthyAfterReopen = 10; // seconds played after a reopening end the outage

// The form of an access step: a=start or a=claim alone; the service knows the episode from the
// member's session.
Site::Fields accessStep(const QString &step)
{
    return {{u"a"_s, step}};
}

// Clamped before the narrowing to int: -4 gives 0 and 250 gives 100.
int adCount(qint64 n)
{
    return int(std::clamp<qint64>(n, 0, mostAds));
}
} // namespace

ReplayModel::ReplayModel(QObject *parent)
    : QObject(parent), m_video(new Video(this)), m_deadlineMs(Clock::instance().nowMs())
{
    // finished() reads the player's atEnd, so the player's signal is passed on as this object's
    // own.
    connect(m_video, &Video::atEndChanged, this, &ReplayModel::finishedChanged);
}

ReplayModel::ReplayModel(const QString &vid, bool recording, QObject *parent) : ReplayModel(parent)
{
    m_vid = vid;
    m_recording = recording;
}

const QHash<QString, QString> &ReplayModel::errors()
{
    static const QHash<QString, QString> table{
        {u"daily_limit"_s,
         u"Tu as regardé tes replays gratuits du jour. Le compteur repart demain, en VIP c'est illimité."_s},
        {u"cooldown"_s, u"Patiente encore un peu avant d'ouvrir un autre replay gratuit."_s},
        {u"not_public_yet"_s, u"Ce replay arrive bientôt en gratuit. Les VIP l'ont déjà."_s},
        {u"preparing"_s, u"Ce replay est encore en préparation. Réessaie dans quelques minutes."_s},
        {u"unavailable"_s, u"Ce replay n'est pas disponible."_s},
        {u"kind_locked"_s, u"Ce type de replay n'est pas encore ouvert."_s},
        {u"wait_required"_s, u"L'accès gratuit a expiré. Recommence."_s},
        {u"email_unverified"_s, u"Confirme ton adresse e-mail pour regarder les replays."_s},
        {u"phone_required"_s, u"Une vérification de ton numéro est demandée pour ce compte."_s},
        {u"member_required"_s, u"Connecte-toi pour regarder les replays."_s},
        {u"too_many_devices"_s, u"Trop d'appareils regardent en même temps sur ce compte."_s},
        {u"unknown"_s, u"Replay introuvable."_s},
    };
    return table;
}

QString ReplayModel::defaultSentence()
{
    return u"Impossible d'ouvrir ce replay."_s;
}

QString ReplayModel::sentenceOf(const Answer &answer)
{
    // A code missing from the table, or a failure that carries no code at all, gets the default
    // sentence.
    return answer.error ? errors().value(answer.error->code, defaultSentence()) : defaultSentence();
}

QString ReplayModel::referer()
{
    return Site::origin() + u"/replays.php";
}

void ReplayModel::setVid(const QString &vid)
{
    // Once started, the vid is fixed: the requests and the stored position both go by it.
    if (m_started || vid == m_vid)
        return;
    m_vid = vid;
    Q_EMIT configured();
}

void ReplayModel::setRecording(bool recording)
{
    if (m_started || recording == m_recording)
        return;
    m_recording = recording;
    Q_EMIT configured();
}

bool ReplayModel::adsEnabled() const
{
    // Without tags there is no break, whatever numbers the service sends for the pre-roll or the
    // mid-rolls.
    return !m_ads[u"tags"].arr().isEmpty();
}

void ReplayModel::start()
{
    m_started = true;
    qCDebug(lcReplays) << "viewing of" << m_vid << "starts";
    run();
}

// (co_await stays out of conditions: GCC 12 miscompiles it there.)
QCoro::Task<> ReplayModel::run()
{
    // The same token is handed on to open and wait, so one stop() ends the flow at whichever step
    // it is waiting on.
    const Tasks::Token token = m_tasks.token();
    const Answer entitlement = co_await Site::api(Endpoints::replaysPeek, std::nullopt, {}, referer(), token);
    if (!token.live())
        co_return;
    if (!entitlement.ok()) {
        fail(defaultSentence(), entitlement);
        co_return;
    }
    m_ads = entitlement.json[u"ads"];
    Q_EMIT adsChanged();
    // These viewings send no start or claim and see no pre-roll. m_ads is stored before this
    // choice because tick reads it for the mid-rolls on this path too.
    if (entitlement.json[u"premium"].b() || m_recording) {
        co_await open(token);
        co_return;
    }
    const Answer access = co_await Site::form(Endpoints::replayStart, accessStep(u"start"_s), token);
    if (!token.live())
        co_return;
    if (!access.ok()) {
        fail(sentenceOf(access), access);
        co_return;
    }
    const bool granted = access.json[u"granted"].b();
    // A negative wait becomes -1, which puts the deadline a second in the past and makes the
    // countdown end on its first pass.
    const qint64 waitS = granted ? 0 : std::clamp<qint64>(access.json[u"remaining"].i(), -1, longestWaitS);
    m_deadlineMs = Clock::instance().nowMs() + waitS * 1000;
    const qint64 preroll = m_ads[u"replay_preroll"].i();
    // The deadline is already set, so the pre-roll runs inside the wait: of 90 seconds, 30 seconds
    // of ads leave 60. The flow ends here and adsDone takes it up again.
    if (preroll > 0 && adsEnabled()) {
        m_inFirstAds = true;
        setPhase(Ads, adCount(preroll), false);
        co_return;
    }
    if (granted)
        co_await open(token);
    else
        co_await wait(token);
}

QCoro::Task<> ReplayModel::wait(Tasks::Token token)
{
    setPhase(Wait);
    while (m_alive && token.live()) {
        const double s = double(m_deadlineMs - Clock::instance().nowMs()) / 1000;
        // Rounded up, so 12.3 seconds left shows 13 and zero appears only when the time is over.
        // It is set before the break so that the zero is shown.
        const double whole = std::ceil(s);
        setLeft(whole >= 1 ? qint64(whole) : 0);
        if (s <= 0)
            break;
        co_await Clock::instance().sleep(countdownStepMs, token);
    }
    // A stopped viewing sends nothing more.
    if (!m_alive || !token.live())
        co_return;
    // The claim's answer is not read; open follows either way, and a refusal there ends the
    // viewing with its own sentence.
    co_await Site::form(Endpoints::replayClaim, accessStep(u"claim"_s), token);
    if (token.live())
        co_await open(token);
}

QCoro::Task<> ReplayModel::open(Tasks::Token token)
{
    // The identifier comes from the service: encoded, so that it stays one query value.
    const Answer opened =
        co_await Site::api(Endpoints::vodOpen + percentEncode(m_vid), std::nullopt, {}, referer(), token);
    if (!token.live())
        co_return;
    if (!opened.ok()) {
        fail(sentenceOf(opened), opened);
        co_return;
    }
    const QString src = opened.json[u"src"].s();
    // A successful answer without a source is treated as the limit on devices.
    if (src.isEmpty()) {
        fail(errors().value(u"too_many_devices"_s));
        co_return;
    }
    m_src = Site::abs(src);
    m_pos = ResumeStore::position(m_vid);
    const J remaining = opened.json[u"remaining"];
    // Gives for example "HD · 2 replay(s) gratuit(s) restant(s) aujourd'hui", or just the quality
    // when the service sends no remaining count.
    m_meta = opened.json[u"tier"].s() == u"hd" ? u"HD"_s : u"480p"_s;
    if (!remaining.absent())
        m_meta += u" · " + QString::number(remaining.i()) + u" replay(s) gratuit(s) restant(s) aujourd'hui";
    Q_EMIT metaChanged();
    setPhase(Play);
    play();
}

void ReplayModel::play()
{
    // The first opening, a reopening, the return from a break and watchAgain all pass here; each
    // starts m_src at m_pos, so callers set m_pos first.
    m_video->onTick = [this](double t) { tick(t); };
    m_video->onEnd = [this] {
        // From the start next time; leaving now keeps nothing else.
        m_pos = 0;
        ResumeStore::save(m_vid, 0);
    };
    // A profile that cannot hold the player's cookies will not heal by reopening: say so at once.
    // Nor will a media that never played: reopenings mend an outage in the middle of a viewing.
    m_video->onFail = [this] {
        // The order matters: a failure the player can name ends the viewing at once. A further
        // report during the pause before a reopening is ignored, so it does not use up another
        // attempt.
        if (!m_video->failure().isEmpty())
            fail(m_video->failure());
        else if (!m_played)
            fail(defaultSentence());
        else if (!m_reconnecting)
            reopen(m_tasks.token());
    };
    qCDebug(lcReplays) << "playing" << m_vid << "from" << m_pos;
    m_video->play(m_src, referer(), m_pos);
}

// A stall or a dropped connection: the same media again, where it was, a few times before failing.
QCoro::Task<> ReplayModel::reopen(Tasks::Token token)
{
    // Kept before the attempts are counted, so a viewing that finally fails can still be resumed
    // later.
    keepPosition();
    // Three failures in a row wait 5, 10 and 20 seconds; the fourth ends the viewing, unless tick
    // has reset the count in between.
    if (m_reopens >= int(std::size(reopenDelaysMs))) {
        fail(defaultSentence());
        co_return;
    }
    const qint64 delayMs = reopenDelaysMs[m_reopens++];
    qCInfo(lcReplays) << "replay" << m_vid << "stopped at" << m_pos << "- opening again in" << delayMs << "ms";
    setReconnecting(true);
    const bool waited = co_await Clock::instance().sleep(delayMs, token);
    // stop() may have come during the pause; the media must not start again after it.
    if (!waited || !token.live() || !m_alive)
        co_return;
    setReconnecting(false);
    m_reopenedAt = m_pos;
    play();
}

void ReplayModel::keepPosition() const
{
    // At or below the limit nothing is written, and a position stored earlier stays as it is.
    if (m_pos > resumeAbove)
        ResumeStore::save(m_vid, m_pos);
}

void ReplayModel::watchAgain()
{
    // Refused during an ad break, a countdown or after a failure, since only the play phase has a
    // replay to restart.
    if (!m_alive || m_phase != Play)
        return;
    m_pos = 0;
    play();
}

void ReplayModel::tick(double t)
{
    // A NaN or infinite time would spoil the position and the watched total.
    if (!std::isfinite(t))
        return;
    m_pos = t;
    m_played = true;
    // Reopened at 600, the media has to reach 610 before the count returns to zero; a few seconds
    // between two drops do not earn new attempts.
    if (m_reopens > 0 && t >= m_reopenedAt + healthyAfterReopen)
        m_reopens = 0; // playing again: a later outage gets its own reopenings
    // Only small forward steps count as watching: from 100 to 100.5 adds half a second, a jump to
    // 160 or backwards adds nothing. Resuming at 1200 adds nothing either, as m_last starts at 0.
    const double d = t - m_last;
    m_last = t;
    if (d > 0 && d < seekStep)
        m_watched += d;
    if (std::fmod(std::floor(t), 10) == 0)
        ResumeStore::save(m_vid, t);
    const qint64 minutes = m_ads[u"replay_mid_mins"].i();
    // With replay_mid_mins at 20, the break comes after 1200 watched seconds, wherever in the
    // replay that falls.
    if (minutes < 1 || !adsEnabled() || m_watched < double(minutes) * 60)
        return;
    // Reset here so the next break needs a full interval again. m_pos keeps t, and adsDone plays
    // on from it.
    m_watched = 0;
    ResumeStore::save(m_vid, t);
    m_video->stop();
    setPhase(Ads, adCount(m_ads[u"break_ads"].i()), true);
}

void ReplayModel::adsDone()
{
    if (!m_alive)
        return;
    // The pre-roll leads back to the countdown, which may already be over; a mid-roll leads
    // straight back to the replay.
    if (m_inFirstAds) {
        m_inFirstAds = false;
        wait(m_tasks.token());
        return;
    }
    setPhase(Play);
    play();
}

void ReplayModel::stop()
{
    // Cleared first, so that any step woken by the stops below finds the viewing over. It is never
    // set again: another viewing needs a new object.
    m_alive = false;
    keepPosition();
    m_video->stop();
    m_tasks.stop();
}

void ReplayModel::fail(const QString &sentence, const Answer &why)
{
    if (why.error || !why.failure.isEmpty())
        logFailure(u"replay " + m_vid, why);
    else
        qCInfo(lcReplays) << "replay" << m_vid << "failed:" << sentence;
    setReconnecting(false);
    // setPhase stays silent when the phase is already Failed, so a changed sentence has to be
    // signalled here.
    const bool reworded = m_phase == Failed && sentence != m_error;
    m_error = sentence;
    if (reworded)
        Q_EMIT phaseChanged();
    setPhase(Failed);
}

void ReplayModel::setPhase(Phase phase, int adsCount, bool midRoll)
{
    // The three values share one signal and are stored before it, so a listener never sees a new
    // phase with the old ad count.
    if (phase == m_phase && adsCount == m_adsCount && midRoll == m_midRoll)
        return;
    m_phase = phase;
    m_adsCount = adsCount;
    m_midRoll = midRoll;
    Q_EMIT phaseChanged();
}

void ReplayModel::setReconnecting(bool reconnecting)
{
    if (reconnecting == m_reconnecting)
        return;
    m_reconnecting = reconnecting;
    Q_EMIT reconnectingChanged();
}

void ReplayModel::setLeft(qint64 left)
{
    if (left == m_left)
        return;
    m_left = left;
    Q_EMIT leftChanged();
}

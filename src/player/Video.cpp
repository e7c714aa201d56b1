// SPDX-License-Identifier: GPL-3.0-or-later
#include "Video.h"

#include "AutoVariant.h"
#include "Changed.h"
#include "CookieFile.h"
#include "LoadOptions.h"
#include "MpvCalls.h"
#include "MpvPlayer.h"
#include "MpvPlayers.h"
#include "PlayerLog.h"
#include "Profile.h"
#include "Site.h"
#include "WebAddress.h"

#include <QPointer>
#include <QUrl>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Plays one item at a time through libmpv and reports its ticks, end or failure. A load stays
// pending until its address is checked, the player exists and any surface has its render context;
// each of these steps calls send(), and the last one to come starts the item. Replies are matched
// to the item by m_generation, file events by m_item, and forget() resets both so that late
// answers to an item already left are dropped. The m_stall timer turns a lack of progress into a
// failure.
constexpr double tickSeconds = 0.5;
constexpr quint64 pictureTag = 1; // the request that takes the picture off its render context

bool playable(const QUrl &url)
{
    return isWebAddress(url) || (url.isValid() && url.isLocalFile());
}

bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace

void Video::holdPlayers()
{
    MpvPlayers::hold();
}

void Video::releasePlayers()
{
    MpvPlayers::release();
}

Video::Video(QObject *parent) : Video(outputFromEnvironment(), parent)
{
}

Video::Video(Output output, QObject *parent)
    : QObject(parent),
      m_stall(new QTimer(this)),
      m_auto(new AutoVariant(
          [this] {
              // Built anew at each call, so m_auto reads the state of the moment. A non-negative
              // m_lastHalf means that the item has shown a picture.
              return AutoVariant::Playback{m_url,    m_referer, m_lastHalf >= 0, m_starved,
                                           m_paused, live(),    m_pictureAway};
          },
          this)),
      m_timeline(new Timeline([this] { return m_position; }, this))
{
    connect(m_auto, &AutoVariant::variantChanged, this, &Video::variantChanged);
    connect(m_timeline, &Timeline::durationChanged, this, &Video::durationChanged);
    connect(m_timeline, &Timeline::liveChanged, this, &Video::liveChanged);
    connect(m_timeline, &Timeline::seekRangeChanged, this, &Video::seekRangeChanged);
    connect(m_timeline, &Timeline::behindChanged, this, &Video::behindChanged);
    connect(m_timeline, &Timeline::canSeekChanged, this, &Video::canSeekChanged);
    m_stall->setSingleShot(true);
    connect(m_stall, &QTimer::timeout, this, &Video::stalled);
    // libmpv refuses to start under a locale that writes numbers with commas.
    std::setlocale(LC_NUMERIC, "C");
    // Made last, since its callbacks use m_auto, m_timeline and m_stall.
    m_player = std::make_unique<MpvPlayer>(
        output, [this] { adopt(); }, [this](const mpv_event &event) { handle(event); });
}

Video::~Video()
{
    // m_auto works with the handle that adopt() gave it, and as a child object it outlives
    // m_player, so it is told before the player goes.
    m_auto->drop();
    m_player.reset();
}

Video::Output Video::outputFromEnvironment()
{
    const QByteArray chosen = qgetenv("VELMORA_VIDEO");
    if (chosen == "null")
        return Output::Null;
    if (chosen == "quiet")
        return Output::Quiet;
    // An unset or empty variable shows video without a warning; another unknown value does so with
    // one.
    if (!chosen.isEmpty())
        qCWarning(lcPlayer) << "VELMORA_VIDEO takes \"null\" or \"quiet\", not" << chosen << "- showing video";
    return Output::Screen;
}

void Video::adopt()
{
    if (!mpv()) {
        qCWarning(lcPlayer) << "libmpv did not start: nothing can play";
        // Set before send(), which then fails a waiting item instead of leaving it pending.
        m_noPlayer = true;
        return send();
    }
    m_auto->setPlayer(mpv());
    // Values set before the player existed were only stored. Those that differ from volume 100,
    // sound on and speed 1 are handed over now, ahead of the waiting item.
    if (m_volume != 100)
        setVolume(m_volume);
    if (m_muted)
        setMuted(true);
    if (m_speed != 1)
        setSpeed(m_speed);
    send();
    Q_EMIT playerReady();
}

void Video::play(const QString &url, const QString &referer, double startAt)
{
    m_failure.clear();
    const QUrl parsed(url, QUrl::StrictMode);
    // This check and the next come before forget(), so a refused address or referer leaves the
    // current item playing.
    if (!playable(parsed))
        return fail("address that cannot be played:", url);
    if (hasControlCharacters(referer))
        return fail("referer with control characters, for", url);

    forget();
    m_cookies = std::make_unique<CookieFile>(Site::cookies(), parsed, Profile::file(u"play-cookies-XXXXXX.txt"_s));
    if (!m_cookies->problem().isEmpty()) {
        // Copied first: stop() goes through forget(), which destroys m_cookies and its text.
        const QString problem = m_cookies->problem();
        stop();
        m_failure = problem;
        return fail("the member's cookies cannot be given to the player, for", url);
    }
    const LoadOptions::List options = LoadOptions::of(referer, m_cookies->path(), startAt, backBytes);
    m_url = parsed.toString(QUrl::FullyEncoded).toUtf8();
    m_referer = referer.toUtf8();
    // A local file counts as checked from the start and skips the playlist check.
    m_pending = Load{m_url, options, parsed.isLocalFile()};
    qCDebug(lcPlayer) << "play asked"; // no address: it may carry a token
    if (m_pending->checked)
        return send();
    // The wait shows during the check already; the load itself has not been sent yet.
    setWaiting(true, false);
    // An empty refusal lets the item through: it marks the load as checked, which send() requires.
    // If the player or the render context is still missing then, the load stays pending until
    // adopt() or setRendering() calls send() again.
    m_auto->check(m_url, m_referer, [this, url](const QString &refusal) {
        if (!refusal.isEmpty()) {
            forget();
            return fail("a playlist past its bounds, at", url);
        }
        if (m_pending)
            m_pending->checked = true;
        send();
    });
}

void Video::fail(const char *why, const QString &url)
{
    qCWarning(lcPlayer) << "not played:" << why << url;
    report(onFail, &Video::failed);
}

void Video::stop()
{
    forget();
    if (mpv())
        MpvCalls::command(mpv(), {"stop"});
}

// Leaves the current item: from now on nothing of it is reported.
void Video::forget()
{
    // Requests carry this number and their replies bring it back: an answer asked for under 7 no
    // longer matches once it is 8.
    ++m_generation;
    m_item = -1;
    m_started = false;
    m_pending.reset();
    m_cookies.reset();
    // -1 stands for no picture yet, which selects the start's time limit and makes a failure count
    // as a failed start.
    m_lastHalf = -1;
    change(this, m_atEnd, false, &Video::atEndChanged);
    m_stall->stop();
    m_auto->end();
    // Needed besides showDuration() below, which ends a live item only when told that the media
    // can seek.
    m_timeline->endLive();
    setWaiting(false, false);
    change(this, m_position, 0.0, &Video::positionChanged);
    m_timeline->showDuration(0, false);
}

void Video::setWaiting(bool loading, bool starved)
{
    // The two reasons share one signal: passing from loading to starved emits nothing as long as
    // waiting() answers the same.
    const bool before = waiting();
    m_loading = loading;
    m_starved = starved;
    if (waiting() != before)
        Q_EMIT waitingChanged();
}

void Video::stalled()
{
    if (m_lastHalf < 0)
        qCInfo(lcPlayer) << "item failed: no picture after" << startMs << "ms";
    else
        qCInfo(lcPlayer) << "item failed: no progress for" << stallMs << "ms at" << m_position;
    // Before stop(), which resets m_lastHalf to -1: a stall in the middle of an item would then
    // pass for a failed start.
    forgetLineIfNotStarted();
    // Before the report, so that an item the callback plays in answer is not the one stopped.
    stop();
    report(onFail, &Video::failed);
}

// Until the first picture, the wait is the start's; from then on, that of a stall.
int Video::progressMs() const
{
    return m_lastHalf < 0 ? startMs : stallMs;
}

// A start that failed says the line carries less than was measured: the next starts on the lowest variant.
void Video::forgetLineIfNotStarted()
{
    if (m_lastHalf < 0)
        AutoVariant::forgetLine();
}

void Video::seek(double seconds)
{
    if (mpv() && std::isfinite(seconds))
        // Every digit: a target rounded below the start of what is held falls outside it, and libmpv
        // would seek the live stream itself, which cannot.
        MpvCalls::command(mpv(), {"seek", QByteArray::number(seconds, 'g', 17).constData(), "absolute"});
}

void Video::seekBy(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    if (const std::optional<double> to = m_timeline->seekBy(seconds))
        seek(*to);
}

void Video::togglePause()
{
    // onEndFile() has let go of the finished item, so there is nothing to unpause: the same
    // address and referer are played again from 0.
    if (m_atEnd)
        return play(QString::fromUtf8(m_url), QString::fromUtf8(m_referer), 0);
    if (mpv())
        MpvCalls::command(mpv(), {"cycle", "pause"});
}

void Video::setVolume(double volume)
{
    // 150 becomes 100 and -5 becomes 0; a value that is not finite keeps the present volume.
    const double clamped = std::isfinite(volume) ? std::clamp(volume, 0.0, 100.0) : m_volume;
    change(this, m_volume, clamped, &Video::volumeChanged);
    if (mpv())
        mpv_set_property_async(mpv(), 0, "volume", MPV_FORMAT_DOUBLE, &m_volume);
}

void Video::setSpeed(double speed)
{
    if (!std::isfinite(speed))
        return;
    const QList<double> all = speeds();
    // Halfway between two speeds the one listed first wins. m_speed so takes its values from
    // speeds(), which lets stepSpeed() find it by exact comparison.
    const double nearest = *std::min_element(
        all.begin(), all.end(), [speed](double a, double b) { return std::abs(a - speed) < std::abs(b - speed); });
    change(this, m_speed, nearest, &Video::speedChanged);
    if (mpv())
        mpv_set_property_async(mpv(), 0, "speed", MPV_FORMAT_DOUBLE, &m_speed);
}

void Video::stepSpeed(int steps)
{
    const QList<double> all = speeds();
    const qsizetype at = all.indexOf(m_speed);
    // A positive count moves one place on in the list, whatever its size, and the clamp holds the
    // speed at either end.
    setSpeed(all[std::clamp<qsizetype>(at + (steps > 0 ? 1 : -1), 0, all.size() - 1)]);
}

void Video::setMuted(bool muted)
{
    change(this, m_muted, muted, &Video::mutedChanged);
    // MPV_FORMAT_FLAG is read as an int, not a bool. libmpv copies the value during the call, so a
    // local is enough.
    int flag = muted;
    if (mpv())
        mpv_set_property_async(mpv(), 0, "mute", MPV_FORMAT_FLAG, &flag);
}

// Hands the waiting item to the player once the player exists and, when a surface shows this
// Video, once its render context does: video started before it would stay without picture.
void Video::send()
{
    if (m_pending && m_noPlayer) {
        // Cleared before the report, since the callback may call play() and leave a new load here.
        m_pending.reset();
        return report(onFail, &Video::failed);
    }
    if (!m_pending || !m_pending->checked || !mpv() || (m_surface && !m_rendering))
        return;
    int no = 0;
    // libmpv keeps its pause from one file to the next: an item that follows a paused one would
    // otherwise start paused.
    mpv_set_property_async(mpv(), 0, "pause", MPV_FORMAT_FLAG, &no);
    MpvCalls::load(mpv(), m_generation, m_pending->url, m_pending->options);
    m_pending.reset();
    setWaiting(true, false);
    // When m_paused still holds the old pause, onPause() starts the timer once libmpv reports that
    // playback goes on.
    if (!m_paused)
        m_stall->start(progressMs());
}

void Video::handle(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        return onReply(event);
    case MPV_EVENT_START_FILE:
        // m_item comes from the reply to loadfile. Until this matches, times and durations are
        // ignored, as they may belong to the item before.
        if (static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id == m_item)
            m_started = true;
        return;
    case MPV_EVENT_FILE_LOADED:
        // Asked, not awaited as changes: an item as long as the one it replaced changes nothing.
        if (m_started) {
            mpv_get_property_async(mpv(), m_generation, "duration", MPV_FORMAT_DOUBLE);
            mpv_get_property_async(mpv(), m_generation, "seekable", MPV_FORMAT_FLAG);
            mpv_get_property_async(mpv(), m_generation, "track-list", MPV_FORMAT_NODE);
        }
        return;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        // Drops the answers asked for an item that has been left since.
        if (event.reply_userdata == m_generation)
            onProperty(*static_cast<const mpv_event_property *>(event.data));
        return;
    case MPV_EVENT_SET_PROPERTY_REPLY:
        // The member is emptied before the call, so the callback runs once and may ask for another
        // release.
        if (event.reply_userdata == pictureTag && m_pictureReleased)
            std::exchange(m_pictureReleased, nullptr)();
        return;
    case MPV_EVENT_END_FILE:
        return onEndFile(event);
    case MPV_EVENT_PROPERTY_CHANGE:
        return onProperty(*static_cast<const mpv_event_property *>(event.data));
    case MPV_EVENT_LOG_MESSAGE:
        return MpvPlayers::log(*static_cast<const mpv_event_log_message *>(event.data));
    default:
        return;
    }
}

// The answer to the latest loadfile names the playlist entry that its events will carry.
void Video::onReply(const mpv_event &event)
{
    if (event.reply_userdata == 0 || event.reply_userdata != m_generation)
        return;
    if (event.error < 0) {
        qCWarning(lcPlayer) << "libmpv refused the item:" << mpv_error_string(event.error);
        return report(onFail, &Video::failed);
    }
    const mpv_node *result = &static_cast<const mpv_event_command *>(event.data)->result;
    // A result that is no map, or lacks the key, leaves m_item at -1, and no file event will
    // match.
    for (int i = 0; result->format == MPV_FORMAT_NODE_MAP && i < result->u.list->num; ++i) {
        if (qstrcmp(result->u.list->keys[i], "playlist_entry_id") == 0)
            m_item = result->u.list->values[i].u.int64;
    }
}

void Video::onEndFile(const mpv_event &event)
{
    const auto *end = static_cast<const mpv_event_end_file *>(event.data);
    if (m_item < 0 || end->playlist_entry_id != m_item)
        return; // an item that play or stop replaced
    if (end->reason == MPV_END_FILE_REASON_REDIRECT && end->playlist_insert_num_entries > 0) {
        m_item = end->playlist_insert_id; // a playlist file: its first entry plays on
        return;
    }
    // An item that was stopped, or that ended because the player quits, is neither an end nor a
    // failure.
    if (end->reason != MPV_END_FILE_REASON_EOF && end->reason != MPV_END_FILE_REASON_ERROR)
        return;
    // With m_item at -1 and the loading flag off, a later change of pause cannot start the stall
    // timer for an item that is over. All this precedes the report, whose callback may play the
    // next item.
    m_item = -1;
    m_stall->stop();
    setWaiting(false, false);
    // Of an item of 600 s, an end at 590 is a cut and reported as a failure; one at 599.5 is
    // within the second of slack and a true end.
    const bool cut = m_timeline->cutShort();
    if (end->reason == MPV_END_FILE_REASON_EOF && !cut) {
        change(this, m_atEnd, true, &Video::atEndChanged);
        return report(onEnd, &Video::ended);
    }
    qCInfo(lcPlayer) << "item failed:" << (cut ? "ended early at" : mpv_error_string(end->error)) << m_position;
    forgetLineIfNotStarted();
    report(onFail, &Video::failed);
}

void Video::onProperty(const mpv_event_property &property)
{
    // Unavailable values (between items) keep the last known ones.
    if (property.format == MPV_FORMAT_NONE)
        return;
    const QByteArrayView name(property.name);
    if (property.format == MPV_FORMAT_NODE && name == "demuxer-cache-state")
        return m_timeline->read(*static_cast<const mpv_node *>(property.data));
    if (property.format == MPV_FORMAT_NODE)
        return name == "track-list" ? m_auto->onTracks(*static_cast<const mpv_node *>(property.data), m_generation)
                                    : void();
    // Whole numbers are widened to double; another format reads as 0 here, and as false for the
    // flag below.
    const double number = property.format == MPV_FORMAT_DOUBLE ? *static_cast<const double *>(property.data)
        : property.format == MPV_FORMAT_INT64                  ? double(*static_cast<const qint64 *>(property.data))
                                                               : 0;
    const bool flag = property.format == MPV_FORMAT_FLAG && *static_cast<const int *>(property.data);
    if (name == "time-pos")
        onTime(number);
    else if (name == "pause")
        onPause(flag);
    else if (name == "paused-for-cache") {
        // Starving counts only once the item has started, so the buffering of the one before is
        // not taken for its own. m_starved is set before onStarved(), as m_auto reads it through
        // its Playback.
        setWaiting(m_loading, flag && m_started);
        m_auto->onStarved();
    } else if (name == "cache-speed" || name == "demuxer-cache-duration")
        m_auto->onReading(property.name, number);
    else if (name == "volume")
        change(this, m_volume, number, &Video::volumeChanged);
    else if (name == "mute")
        change(this, m_muted, flag, &Video::mutedChanged);
    else if (m_started && name == "duration")
        m_timeline->showDuration(number, m_timeline->seekable());
    else if (m_started && name == "seekable")
        m_timeline->showDuration(m_timeline->mediaDuration(), flag);
}

// A paused item cannot stall; the wait starts again with playback.
void Video::onPause(bool paused)
{
    change(this, m_paused, paused, &Video::pausedChanged);
    if (paused)
        m_stall->stop();
    else if (m_item >= 0 || m_loading)
        m_stall->start(progressMs());
}

// A tick each time media time enters another half second: every 0.5 s while it plays, once after
// a seek, none while paused or stalled.
void Video::onTime(double seconds)
{
    if (!m_started || !std::isfinite(seconds))
        return;
    // A repeated time is no progress. The first one counts even at 0, where m_position already
    // stands, and moves the timer from the start's limit to the stall's. A stopped timer, as
    // during a pause, stays stopped.
    if ((seconds != m_position || m_lastHalf < 0) && m_stall->isActive())
        m_stall->start(stallMs);
    setWaiting(false, m_starved);
    change(this, m_position, seconds, &Video::positionChanged);
    // 7.3 s gives 14 and so does 7.4, which ends here with only the position updated; 7.5 gives 15
    // and a tick.
    const auto half = qint64(std::floor(seconds / tickSeconds));
    if (half == m_lastHalf)
        return;
    if (m_lastHalf < 0) {
        qCDebug(lcPlayer) << "first picture of the item at" << seconds;
        // Before showBehind(), which does nothing until the timeline is live and its edge is set.
        m_timeline->begin(seconds);
    }
    m_timeline->showBehind();
    // Written before the report: the callback may call play(), whose reset to -1 would otherwise
    // be overwritten.
    m_lastHalf = half;
    report(onTick, &Video::tick, seconds);
}

template<typename... Args>
void Video::report(const std::function<void(Args...)> &callback, void (Video::*signal)(Args...), Args... args)
{
    // Turns null if the callback destroys this Video, and the signal is then skipped. For the same
    // reason callers touch no member after a report.
    const QPointer<Video> self(this);
    // A copy: the callback may replace itself, or destroy this Video.
    if (const auto call = callback)
        call(args...);
    if (self)
        Q_EMIT(this->*signal)(args...);
}

void Video::setSurface(bool attached)
{
    // Set before setRendering(): once the surface is gone, send() no longer waits for a render
    // context, and a pending item may start without one.
    m_surface = attached;
    if (!attached)
        setRendering(false);
    send();
}

void Video::setRendering(bool rendering)
{
    if (m_rendering == rendering)
        return;
    m_rendering = rendering;
    // The track is selected again only if releasePicture() had taken it off.
    if (rendering && m_pictureAway && mpv()) {
        m_pictureAway = false;
        // The picture comes back on the variant that "Auto" plays now.
        MpvCalls::setText(mpv(), 0, "vid", m_auto->videoTrack().constData());
    }
    send();
}

void Video::releasePicture(std::function<void()> released)
{
    // Without a player there is no reply to wait for, so the callback runs at once.
    if (!mpv() || m_pictureAway)
        return released();
    m_pictureAway = true;
    // Kept until the reply tagged pictureTag reaches handle(): only then has libmpv dealt with the
    // request.
    m_pictureReleased = std::move(released);
    MpvCalls::setText(mpv(), pictureTag, "vid", "no");
}

QString Video::variant() const
{
    return m_auto->variant();
}

std::shared_ptr<mpv_handle> Video::player() const
{
    return m_player->shared();
}

// Null until libmpv has started, and when it failed to: users of the handle test it first.
mpv_handle *Video::mpv() const
{
    return m_player->get();
}

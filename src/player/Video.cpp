// SPDX-License-Identifier: GPL-3.0-or-later
#include "Video.h"

#include "CookieFile.h"
#include "LineMeter.h"
#include "PlayerLog.h"
#include "Profile.h"
#include "Site.h"
#include "WebAddress.h"

#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>

#include <mpv/client.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr double seekThreshold = 5.0; // a start at or before it plays from where the media starts
constexpr double endSlack = 1.0;      // an end of file further than this before the duration is a cut
constexpr double tickSeconds = 0.5;
constexpr quint64 pictureTag = 1; // the request that takes the picture off its render context
constexpr int lineReadingMs = 1'000;
// The line is measured again this often while a higher variant may fit; a measure counts this long.
constexpr qint64 probeEveryMs = 10'000;
constexpr qint64 probeLastsMs = 15'000;
constexpr int behindMs = 250; // how often a live item's delay is shown again

// Making and ending a player waits for libmpv's core: that happens here, never on the GUI thread.
// The pool outlives the program's objects and waits for the last players to end at exit.
QThreadPool &workers()
{
    static QThreadPool pool;
    return pool;
}

// Set once a player's hardware decoders failed to open: each probe prints its failures, once per
// item played, so they are said once per process. The next players still probe: one told
// `hwdec=no` on a screen never reported the end of its file (the replay's end never showed).
std::atomic_bool hardwareDecodingFailed = false;

// What libmpv's decoder probing says when a driver is missing: "vaapi", "vdpau", "cuda"...
bool fromDecoderProbe(const mpv_event_log_message &message)
{
    static const QRegularExpression probe(u"^(vaapi|vdpau|cuda|nvdec|drm|vulkan|hwdec)"_s);
    return probe.match(QString::fromUtf8(message.prefix)).hasMatch();
}

void endPlayer(mpv_handle *mpv)
{
    workers().start([mpv] {
        mpv_terminate_destroy(mpv);
#ifdef __GLIBC__
        // libmpv's threads each allocate in a malloc arena of their own, and glibc keeps what they
        // free: after ten minutes of pages and replays the window held 124 MB of which 24 were in use.
        // A player's end is when most of it has just been freed; give it back.
        malloc_trim(0);
#endif
    });
}

QList<std::pair<const char *, const char *>> settings(Video::Output output)
{
    QList<std::pair<const char *, const char *>> list{
        {"vo", output == Video::Output::Null ? "null" : "libmpv"},
        {"hwdec", output == Video::Output::Screen ? "auto-safe" : "no"},
        {"video-timing-offset", "0"}, // keeps the render thread from waiting for display times
        {"ytdl", "no"},
        {"cookies", "yes"},
        {"keep-open", "no"},
        // A server that stops answering fails a request in seconds rather than in a minute.
        {"network-timeout", "10"},
        // What is read ahead is bounded in seconds of media, not in hundreds of megabytes.
        {"cache-secs", "20"},
        {"demuxer-readahead-secs", "20"},
        // No user scripts inside the program, and no built-in ones to start.
        {"load-scripts", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
    };
    if (output == Video::Output::Screen) {
        // No sound device, or a sound server that is down: the item plays on without sound.
        list.append(std::pair{"audio-fallback-to-null", "yes"});
    } else {
        list.append(std::pair{"ao", "null"});
        list.append(std::pair{"gpu-hwdec-interop", "no"}); // software decoding needs none
    }
    return list;
}

// libmpv routes FFmpeg's messages through the first player made, and once that player has ended,
// straight to the terminal, a line per media segment. A silent player made before any other and
// kept for the whole process holds them; it costs one idle core, once. It takes a player's settings
// without a picture or sound, and so starts none of libmpv's built-in scripts: with them it ran a Lua
// thread that took a seventh of the program's CPU time before its first signed-in frame.
void keepFfmpegQuiet()
{
    static mpv_handle *const keeper = [] {
        mpv_handle *mpv = mpv_create();
        if (!mpv)
            return mpv;
        for (const auto &[name, value] : settings(Video::Output::Null))
            mpv_set_option_string(mpv, name, value);
        if (mpv_initialize(mpv) < 0) {
            mpv_terminate_destroy(mpv);
            return static_cast<mpv_handle *>(nullptr);
        }
        return mpv;
    }();
    Q_UNUSED(keeper);
}

mpv_handle *makePlayer(Video::Output output)
{
    keepFfmpegQuiet();
    mpv_handle *mpv = mpv_create();
    if (!mpv)
        return nullptr;
    for (const auto &[name, value] : settings(output))
        mpv_set_option_string(mpv, name, value);
    mpv_observe_property(mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, 0, "seekable", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, 0, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, 0, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, 0, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, 0, "demuxer-cache-state", MPV_FORMAT_NODE);
    // Warnings and errors only, into the player's category: nothing on the terminal per segment.
    mpv_request_log_messages(mpv, "warn");
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        return nullptr;
    }
    return mpv;
}

const mpv_node *entry(const mpv_node &map, const char *key)
{
    for (int i = 0; map.format == MPV_FORMAT_NODE_MAP && i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

qint64 integer(const mpv_node *node)
{
    return node && node->format == MPV_FORMAT_INT64 ? node->u.int64 : 0;
}

bool playable(const QUrl &url)
{
    return isWebAddress(url) || (url.isValid() && url.isLocalFile());
}

bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

void command(mpv_handle *mpv, std::initializer_list<const char *> words)
{
    QList<const char *> args(words);
    args.append(nullptr);
    mpv_command_async(mpv, 0, args.data());
}

void setText(mpv_handle *mpv, quint64 tag, const char *name, const char *value)
{
    mpv_set_property_async(mpv, tag, name, MPV_FORMAT_STRING, &value);
}

// loadfile URL replace OPTIONS, the options as a map so that no value is split at its commas.
void load(mpv_handle *mpv, quint64 tag, const QByteArray &url, const QList<std::pair<QByteArray, QByteArray>> &options)
{
    QList<mpv_node> values;
    QList<char *> keys;
    for (const auto &[key, value] : options) {
        values.append(mpv_node{{const_cast<char *>(value.constData())}, MPV_FORMAT_STRING});
        keys.append(const_cast<char *>(key.constData()));
    }
    mpv_node_list map{int(values.size()), values.data(), keys.data()};
    mpv_node args[] = {
        {{const_cast<char *>("loadfile")}, MPV_FORMAT_STRING},
        {{const_cast<char *>(url.constData())}, MPV_FORMAT_STRING},
        {{const_cast<char *>("replace")}, MPV_FORMAT_STRING},
        {{.list = &map}, MPV_FORMAT_NODE_MAP},
    };
    mpv_node_list argList{4, args, nullptr};
    mpv_node node{{.list = &argList}, MPV_FORMAT_NODE_ARRAY};
    mpv_command_node_async(mpv, tag, &node);
}

// The players' makers waiting for releasePlayers(), while held.
bool playersHeld = false;
QList<std::function<void()>> &heldPlayers()
{
    static QList<std::function<void()>> waiting;
    return waiting;
}

} // namespace

double Video::s_lineBits = 0;

void Video::holdPlayers()
{
    playersHeld = true;
}

void Video::releasePlayers()
{
    playersHeld = false;
    for (const auto &make : std::exchange(heldPlayers(), {}))
        workers().start(make);
}

// Carries the player from the worker that makes it to the Video, or ends it when the Video went first.
struct Video::Handoff
{
    QMutex lock;
    Video *video = nullptr; // null once the Video is gone
    mpv_handle *made = nullptr;
};

Video::Video(QObject *parent) : Video(outputFromEnvironment(), parent)
{
}

Video::Video(Output output, QObject *parent)
    : QObject(parent),
      m_handoff(std::make_shared<Handoff>()),
      m_stall(new QTimer(this)),
      m_sampler(new QTimer(this)),
      m_master(new MasterPlaylist(this)),
      m_meter(new LineMeter(this)),
      m_behindClock(new QTimer(this))
{
    m_behindClock->setInterval(behindMs);
    connect(m_behindClock, &QTimer::timeout, this, &Video::showBehind);
    m_stall->setSingleShot(true);
    connect(m_stall, &QTimer::timeout, this, &Video::stalled);
    m_sampler->setInterval(lineReadingMs);
    connect(m_sampler, &QTimer::timeout, this, &Video::sampleLine);
    m_steady.start();
    // libmpv refuses to start under a locale that writes numbers with commas.
    std::setlocale(LC_NUMERIC, "C");
    m_handoff->video = this;
    const std::function<void()> make = [handoff = m_handoff, output] {
        mpv_handle *mpv = makePlayer(output);
        QMutexLocker locker(&handoff->lock);
        if (!handoff->video) {
            locker.unlock();
            if (mpv)
                mpv_terminate_destroy(mpv);
            return;
        }
        handoff->made = mpv;
        QMetaObject::invokeMethod(handoff->video, &Video::adopt, Qt::QueuedConnection);
    };
    if (playersHeld)
        heldPlayers().append(make);
    else
        workers().start(make);
}

Video::~Video()
{
    {
        QMutexLocker locker(&m_handoff->lock);
        m_handoff->video = nullptr;
        if (m_handoff->made && !m_mpv)
            endPlayer(m_handoff->made);
        m_handoff->made = nullptr;
    }
    m_master->drop();
    m_meter->drop();
    if (m_mpv) {
        // Returns once no wakeup call runs any more; a surface's renderer may keep the player a
        // little longer, silent: it ends when the last of them lets go.
        mpv_set_wakeup_callback(m_mpv.get(), nullptr, nullptr);
        command(m_mpv.get(), {"stop"});
    }
}

Video::Output Video::outputFromEnvironment()
{
    const QByteArray chosen = qgetenv("VELMORA_VIDEO");
    if (chosen == "null")
        return Output::Null;
    if (chosen == "quiet")
        return Output::Quiet;
    if (!chosen.isEmpty())
        qCWarning(lcPlayer) << "VELMORA_VIDEO takes \"null\" or \"quiet\", not" << chosen << "- showing video";
    return Output::Screen;
}

void Video::adopt()
{
    mpv_handle *mpv = nullptr;
    {
        QMutexLocker locker(&m_handoff->lock);
        std::swap(mpv, m_handoff->made);
    }
    if (!mpv) {
        qCWarning(lcPlayer) << "libmpv did not start: nothing can play";
        m_noPlayer = true;
        return send();
    }
    m_mpv = std::shared_ptr<mpv_handle>(mpv, endPlayer);
    mpv_set_wakeup_callback(
        mpv,
        [](void *self) {
            // libmpv's thread: only a queued call, and one at a time.
            auto *video = static_cast<Video *>(self);
            if (!video->m_drainQueued.exchange(true))
                QMetaObject::invokeMethod(video, &Video::drain, Qt::QueuedConnection);
        },
        this);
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
    if (!playable(parsed))
        return fail("address that cannot be played:", url);
    if (hasControlCharacters(referer))
        return fail("referer with control characters, for", url);

    forget();
    QList<std::pair<QByteArray, QByteArray>> options{
        {"referrer", referer.toUtf8()},
        {"user-agent", Site::userAgent().toUtf8()}, // has commas: never a header field
        {"http-header-fields", "X-VL-App: " + Site::appId().toUtf8()},
    };
    m_cookies = std::make_unique<CookieFile>(Site::cookies(), parsed, Profile::file(u"play-cookies-XXXXXX.txt"_s));
    if (!m_cookies->problem().isEmpty()) {
        const QString problem = m_cookies->problem();
        stop();
        m_failure = problem;
        return fail("the member's cookies cannot be given to the player, for", url);
    }
    options.append({"cookies-file", m_cookies->path().toUtf8()});
    if (std::isfinite(startAt) && startAt > seekThreshold)
        options.append({"start", QByteArray::number(startAt, 'f', 3)});
    if (backBytes >= 0)
        options.append({"demuxer-max-back-bytes", QByteArray::number(backBytes)});
    // Of a master playlist, libmpv starts on the best variant at most this many bits a second, or on
    // the lowest while the line is unknown. Opening it reads every variant to learn its streams:
    // half a second of each is enough, and keeps a slow line's start short.
    options.append(
        {"hls-bitrate", s_lineBits > 0 ? QByteArray::number(qint64(s_lineBits / AdaptiveQuality::headroom)) : "min"});
    options.append(std::pair<QByteArray, QByteArray>{"demuxer-lavf-analyzeduration", "0.5"});
    m_url = parsed.toString(QUrl::FullyEncoded).toUtf8();
    m_referer = referer.toUtf8();
    m_pending = Load{m_url, options, parsed.isLocalFile()};
    qCDebug(lcPlayer) << "play asked"; // no address: it may carry a token
    if (m_pending->checked)
        return send();
    setWaiting(true, false);
    m_master->check(m_url, m_referer, [this, url](const QString &refusal) {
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
    if (m_mpv)
        command(m_mpv.get(), {"stop"});
}

// Leaves the current item: from now on nothing of it is reported.
void Video::forget()
{
    ++m_generation;
    m_item = -1;
    m_started = false;
    m_pending.reset();
    m_cookies.reset();
    m_lastHalf = -1;
    change(m_atEnd, false, &Video::atEndChanged);
    m_stall->stop();
    m_sampler->stop();
    m_auto.end();
    m_variantTracks.clear();
    m_master->drop();
    m_meter->drop();
    showVariant(0);
    endLive();
    setWaiting(false, false);
    change(m_position, 0.0, &Video::positionChanged);
    showDuration(0, false);
}

void Video::setWaiting(bool loading, bool starved)
{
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
    forgetLineIfNotStarted();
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
        s_lineBits = 0;
}

void Video::seek(double seconds)
{
    if (m_mpv && std::isfinite(seconds))
        command(m_mpv.get(), {"seek", QByteArray::number(seconds, 'f', 3).constData(), "absolute"});
}

void Video::seekBy(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    const double to = m_position + seconds;
    // What the player holds, which the picture may have just left.
    const double held = std::clamp(to, std::min(m_seekStart, m_position), std::max(m_position, m_seekEnd - endSlack));
    // Nothing held that way: libmpv would try the stream itself, which cannot seek.
    if (m_live && (seconds < 0 ? held <= m_position - tickSeconds : held >= m_position + tickSeconds))
        seek(held);
    else if (!m_live && m_duration > 0)
        seek(std::clamp(to, 0.0, m_duration));
}

void Video::togglePause()
{
    if (m_atEnd)
        return play(QString::fromUtf8(m_url), QString::fromUtf8(m_referer), 0);
    if (m_mpv)
        command(m_mpv.get(), {"cycle", "pause"});
}

void Video::setVolume(double volume)
{
    const double clamped = std::isfinite(volume) ? std::clamp(volume, 0.0, 100.0) : m_volume;
    change(m_volume, clamped, &Video::volumeChanged);
    if (m_mpv)
        mpv_set_property_async(m_mpv.get(), 0, "volume", MPV_FORMAT_DOUBLE, &m_volume);
}

void Video::setSpeed(double speed)
{
    if (!std::isfinite(speed))
        return;
    const QList<double> all = speeds();
    const double nearest = *std::min_element(
        all.begin(), all.end(), [speed](double a, double b) { return std::abs(a - speed) < std::abs(b - speed); });
    change(m_speed, nearest, &Video::speedChanged);
    if (m_mpv)
        mpv_set_property_async(m_mpv.get(), 0, "speed", MPV_FORMAT_DOUBLE, &m_speed);
}

void Video::stepSpeed(int steps)
{
    const QList<double> all = speeds();
    const qsizetype at = all.indexOf(m_speed);
    setSpeed(all[std::clamp<qsizetype>(at + (steps > 0 ? 1 : -1), 0, all.size() - 1)]);
}

void Video::setMuted(bool muted)
{
    change(m_muted, muted, &Video::mutedChanged);
    int flag = muted;
    if (m_mpv)
        mpv_set_property_async(m_mpv.get(), 0, "mute", MPV_FORMAT_FLAG, &flag);
}

// Hands the waiting item to the player once the player exists and, when a surface shows this
// Video, once its render context does: video started before it would stay without picture.
void Video::send()
{
    if (m_pending && m_noPlayer) {
        m_pending.reset();
        return report(onFail, &Video::failed);
    }
    if (!m_pending || !m_pending->checked || !m_mpv || (m_surface && !m_rendering))
        return;
    int no = 0;
    mpv_set_property_async(m_mpv.get(), 0, "pause", MPV_FORMAT_FLAG, &no);
    load(m_mpv.get(), m_generation, m_pending->url, m_pending->options);
    m_pending.reset();
    setWaiting(true, false);
    if (!m_paused)
        m_stall->start(progressMs());
}

void Video::drain()
{
    m_drainQueued = false;
    const QPointer<Video> self(this);
    while (self && m_mpv) {
        const mpv_event *event = mpv_wait_event(m_mpv.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        handle(*event);
    }
}

void Video::handle(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        return onReply(event);
    case MPV_EVENT_START_FILE:
        if (static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id == m_item)
            m_started = true;
        return;
    case MPV_EVENT_FILE_LOADED:
        // Asked, not awaited as changes: an item as long as the one it replaced changes nothing.
        if (m_started) {
            mpv_get_property_async(m_mpv.get(), m_generation, "duration", MPV_FORMAT_DOUBLE);
            mpv_get_property_async(m_mpv.get(), m_generation, "seekable", MPV_FORMAT_FLAG);
            mpv_get_property_async(m_mpv.get(), m_generation, "track-list", MPV_FORMAT_NODE);
        }
        return;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        if (event.reply_userdata == m_generation)
            onProperty(*static_cast<const mpv_event_property *>(event.data));
        return;
    case MPV_EVENT_SET_PROPERTY_REPLY:
        if (event.reply_userdata == pictureTag && m_pictureReleased)
            std::exchange(m_pictureReleased, nullptr)();
        return;
    case MPV_EVENT_END_FILE:
        return onEndFile(event);
    case MPV_EVENT_PROPERTY_CHANGE:
        return onProperty(*static_cast<const mpv_event_property *>(event.data));
    case MPV_EVENT_LOG_MESSAGE:
        return logMessage(*static_cast<const mpv_event_log_message *>(event.data));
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
    if (end->reason != MPV_END_FILE_REASON_EOF && end->reason != MPV_END_FILE_REASON_ERROR)
        return;
    m_item = -1;
    m_stall->stop();
    setWaiting(false, false);
    // A connection that drops also reads as the end of the file: only the duration tells.
    const bool cut = m_mediaDuration > 0 && m_position < m_mediaDuration - endSlack;
    if (end->reason == MPV_END_FILE_REASON_EOF && !cut) {
        change(m_atEnd, true, &Video::atEndChanged);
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
        return onCacheState(*static_cast<const mpv_node *>(property.data));
    if (property.format == MPV_FORMAT_NODE)
        return name == "track-list" ? onTracks(*static_cast<const mpv_node *>(property.data)) : void();
    const double number = property.format == MPV_FORMAT_DOUBLE ? *static_cast<const double *>(property.data)
        : property.format == MPV_FORMAT_INT64                  ? double(*static_cast<const qint64 *>(property.data))
                                                               : 0;
    const bool flag = property.format == MPV_FORMAT_FLAG && *static_cast<const int *>(property.data);
    if (name == "time-pos")
        onTime(number);
    else if (name == "pause")
        onPause(flag);
    else if (name == "paused-for-cache") {
        setWaiting(m_loading, flag && m_started);
        // Waiting for data while it should play, once it has played: the line does not carry this variant.
        if (m_starved && !m_paused && m_lastHalf >= 0)
            adapt(m_auto.stalled(m_steady.elapsed()));
    } else if (name == "cache-speed" || name == "demuxer-cache-duration")
        onReading(property.name, number);
    else if (name == "volume")
        change(m_volume, number, &Video::volumeChanged);
    else if (name == "mute")
        change(m_muted, flag, &Video::mutedChanged);
    else if (m_started && name == "duration")
        showDuration(number, m_seekable);
    else if (m_started && name == "seekable")
        showDuration(m_mediaDuration, flag);
}

void Video::logMessage(const mpv_event_log_message &message)
{
    if (fromDecoderProbe(message)) {
        if (!hardwareDecodingFailed.exchange(true))
            qCInfo(lcPlayer) << "no hardware video decoder here: decoding in software";
        return;
    }
    const QByteArrayView text = QByteArrayView(message.text).trimmed();
    if (message.log_level <= MPV_LOG_LEVEL_ERROR)
        qCWarning(lcPlayer).noquote() << "libmpv" << message.prefix << "error:" << text;
    else
        qCWarning(lcPlayer).noquote() << "libmpv" << message.prefix << "warning:" << text;
}

// A live stream has a duration too, that of what is buffered: only media that can seek show one.
// A paused item cannot stall; the wait starts again with playback.
void Video::onPause(bool paused)
{
    change(m_paused, paused, &Video::pausedChanged);
    if (paused)
        m_stall->stop();
    else if (m_item >= 0 || m_loading)
        m_stall->start(progressMs());
}

void Video::showDuration(double media, bool seekable)
{
    m_mediaDuration = media;
    m_seekable = seekable;
    change(m_duration, seekable ? media : 0.0, &Video::durationChanged);
    if (seekable)
        endLive();
    showCanSeek();
}

// A tick each time media time enters another half second: every 0.5 s while it plays, once after
// a seek, none while paused or stalled.
void Video::onTime(double seconds)
{
    if (!m_started || !std::isfinite(seconds))
        return;
    if ((seconds != m_position || m_lastHalf < 0) && m_stall->isActive())
        m_stall->start(stallMs);
    setWaiting(false, m_starved);
    change(m_position, seconds, &Video::positionChanged);
    const auto half = qint64(std::floor(seconds / tickSeconds));
    if (half == m_lastHalf)
        return;
    if (m_lastHalf < 0) {
        qCDebug(lcPlayer) << "first picture of the item at" << seconds;
        if (!m_seekable) { // it starts at its live edge
            m_edgeAtStart = seconds;
            m_sinceStart.start();
            m_behindClock->start();
            change(m_live, true, &Video::liveChanged);
        }
    }
    showBehind();
    m_lastHalf = half;
    report(onTick, &Video::tick, seconds);
}

template<typename... Args>
void Video::report(const std::function<void(Args...)> &callback, void (Video::*signal)(Args...), Args... args)
{
    const QPointer<Video> self(this);
    // A copy: the callback may replace itself, or destroy this Video.
    if (const auto call = callback)
        call(args...);
    if (self)
        Q_EMIT(this->*signal)(args...);
}

template<typename T>
void Video::change(T &field, T value, void (Video::*signal)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)();
}

void Video::setSurface(bool attached)
{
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
    if (rendering && m_pictureAway && m_mpv) {
        m_pictureAway = false;
        // The picture comes back on the variant that "Auto" plays now.
        const QByteArray track = m_auto.active() ? QByteArray::number(m_variantTracks[m_auto.playing()].video) : "auto";
        setText(m_mpv.get(), 0, "vid", track.constData());
    }
    send();
}

void Video::releasePicture(std::function<void()> released)
{
    if (!m_mpv || m_pictureAway)
        return released();
    m_pictureAway = true;
    m_pictureReleased = std::move(released);
    setText(m_mpv.get(), pictureTag, "vid", "no");
}

// The item's tracks: a master playlist of several variants shows one video track per variant, in
// the playlist's order (and, when each variant carries its own sound, one audio track per variant).
void Video::onTracks(const mpv_node &list)
{
    if (list.format != MPV_FORMAT_NODE_ARRAY)
        return;
    QList<qint64> videos, audios;
    QList<int> heights;
    qint64 chosen = 0;
    int chosenHeight = 0;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node &track = list.u.list->values[i];
        const mpv_node *type = entry(track, "type");
        if (!type || type->format != MPV_FORMAT_STRING)
            continue;
        const qint64 id = integer(entry(track, "id"));
        if (qstrcmp(type->u.string, "audio") == 0)
            audios.append(id);
        if (qstrcmp(type->u.string, "video") != 0)
            continue;
        videos.append(id);
        heights.append(int(integer(entry(track, "demux-h"))));
        const mpv_node *selected = entry(track, "selected");
        if (selected && selected->format == MPV_FORMAT_FLAG && selected->u.flag) {
            chosen = id;
            chosenHeight = heights.back();
        }
    }
    if (videos.size() < 2 || !chosen)
        return;
    showVariant(chosenHeight);
    MasterPlaylist::Listed listed{{}, heights, chosen};
    for (qsizetype i = 0; i < videos.size(); ++i)
        listed.tracks.append({videos[i], audios.size() == videos.size() ? audios[i] : 0});
    std::optional<MasterPlaylist::Found> found = m_master->match(listed);
    if (!found)
        return;
    m_variantTracks = std::move(found->tracks);
    m_auto.begin(found->variants, found->playing, m_steady.elapsed());
    m_sampler->start();
}

// Once a second: libmpv's network speed and the media buffered ahead (answered in this order).
void Video::sampleLine()
{
    if (!m_mpv || !m_auto.active())
        return;
    m_bytesPerSecond = 0;
    mpv_get_property_async(m_mpv.get(), m_generation, "cache-speed", MPV_FORMAT_INT64);
    mpv_get_property_async(m_mpv.get(), m_generation, "demuxer-cache-duration", MPV_FORMAT_DOUBLE);
    // Still waiting for data since the last switch: lower again.
    if (m_starved && !m_paused && m_lastHalf >= 0)
        adapt(m_auto.stalled(m_steady.elapsed()));
    probeLine();
}

// While a higher variant may fit and the picture plays, one of its segments measures the line.
void Video::probeLine()
{
    const int up = m_auto.playing() + 1;
    if (m_lastHalf < 0 || m_starved || up >= m_auto.variants().size() || m_meter->probing())
        return;
    const qint64 age = m_meter->ageMs();
    if (age >= 0 && age < probeEveryMs)
        return;
    const QUrl playlist = QUrl(QString::fromUtf8(m_url)).resolved(QUrl(QString::fromUtf8(m_auto.variants()[up].uri)));
    if (playlist.isValid() && isWebAddress(playlist))
        m_meter->probe(playlist, m_referer);
}

// libmpv's speed is only what it fetched, which at a live edge is what plays; the meter's recent
// measure says what the line carries. Either is at most the line's speed: the higher one counts.
double Video::lineBytesPerSecond() const
{
    const qint64 age = m_meter->ageMs();
    return std::max(m_bytesPerSecond, age >= 0 && age < probeLastsMs ? m_meter->bytesPerSecond() : 0.0);
}

void Video::onReading(const char *name, double value)
{
    if (qstrcmp(name, "cache-speed") == 0) {
        m_bytesPerSecond = value;
        return;
    }
    m_auto.setLive(m_live);
    adapt(m_auto.reading(m_steady.elapsed(), lineBytesPerSecond(), value));
    if (m_auto.throughput() > 0)
        s_lineBits = m_auto.throughput();
}

// Plays another variant in place: libmpv switches tracks without reloading the item.
void Video::adapt(int variant)
{
    if (variant < 0 || variant >= m_variantTracks.size() || !m_mpv)
        return;
    const MasterPlaylist::Tracks &tracks = m_variantTracks[variant];
    const AdaptiveQuality::Variant &chosen = m_auto.variants()[variant];
    qCInfo(lcPlayer) << "Auto: variant of" << chosen.bitsPerSecond / 1000 << "kbit/s," << chosen.height
                     << "lines; the line carries" << qint64(m_auto.throughput() / 1000) << "kbit/s";
    if (!m_pictureAway) // the picture comes back on this variant
        setText(m_mpv.get(), 0, "vid", QByteArray::number(tracks.video).constData());
    if (tracks.audio)
        setText(m_mpv.get(), 0, "aid", QByteArray::number(tracks.audio).constData());
    showVariant(chosen.height);
}

void Video::showVariant(int height)
{
    change(m_variant, height > 0 ? QString::number(height) + u'p' : QString(), &Video::variantChanged);
}

// What the player holds of the stream: the range around the picture, else the newest one.
void Video::onCacheState(const mpv_node &state)
{
    if (!m_live)
        return;
    const mpv_node *ranges = entry(state, "seekable-ranges");
    double start = m_position, end = m_position;
    for (int i = 0; ranges && ranges->format == MPV_FORMAT_NODE_ARRAY && i < ranges->u.list->num; ++i) {
        const mpv_node *from = entry(ranges->u.list->values[i], "start");
        const mpv_node *to = entry(ranges->u.list->values[i], "end");
        if (!from || !to || from->format != MPV_FORMAT_DOUBLE || to->format != MPV_FORMAT_DOUBLE)
            continue;
        start = from->u.double_;
        end = to->u.double_;
        if (start <= m_position && m_position <= end)
            break;
    }
    if (start == m_seekStart && end == m_seekEnd)
        return;
    m_seekStart = start;
    m_seekEnd = end;
    Q_EMIT seekRangeChanged();
    showCanSeek();
}

void Video::showBehind()
{
    if (!m_live)
        return;
    const double edge = m_edgeAtStart + m_sinceStart.elapsed() / 1000.0;
    // The picture is never ahead of the edge: one that played faster (catching up after its start)
    // moves the edge on with it.
    if (m_position > edge)
        m_edgeAtStart += m_position - edge;
    change(m_behind, std::max(0.0, std::round((edge - m_position) * 10) / 10), &Video::behindChanged);
}

void Video::endLive()
{
    m_behindClock->stop();
    change(m_behind, 0.0, &Video::behindChanged);
    if (m_seekStart != 0 || m_seekEnd != 0) {
        m_seekStart = m_seekEnd = 0;
        Q_EMIT seekRangeChanged();
    }
    change(m_live, false, &Video::liveChanged);
    showCanSeek();
}

void Video::showCanSeek()
{
    const bool can = m_duration > 0 || (m_live && m_seekEnd - m_seekStart > shortestLiveRange);
    change(m_canSeek, can, &Video::canSeekChanged);
}

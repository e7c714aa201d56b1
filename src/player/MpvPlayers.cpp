// SPDX-License-Identifier: GPL-3.0-or-later
#include "MpvPlayers.h"

#include "PlayerLog.h"

#include <QList>
#include <QRegularExpression>
#include <QThreadPool>

#include <mpv/client.h>

#include <atomic>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QThreadPool &workers()
{
    static QThreadPool pool;
    return pool;
}

// The players' makers waiting for release(), while held.
bool playersHeld = false;
QList<std::function<void()>> &heldPlayers()
{
    static QList<std::function<void()>> waiting;
    return waiting;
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

} // namespace

void MpvPlayers::hold()
{
    playersHeld = true;
}

void MpvPlayers::release()
{
    playersHeld = false;
    for (const auto &make : std::exchange(heldPlayers(), {}))
        workers().start(make);
}

void MpvPlayers::start(std::function<void()> make)
{
    if (playersHeld)
        heldPlayers().append(std::move(make));
    else
        workers().start(std::move(make));
}

mpv_handle *MpvPlayers::make(Video::Output output)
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

void MpvPlayers::end(mpv_handle *mpv)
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

void MpvPlayers::log(const mpv_event_log_message &message)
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

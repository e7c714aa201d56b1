// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoadOptions.h"
#include "Timeline.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;
struct mpv_node;
class AutoVariant;
class CookieFile;
class MpvPlayer;
class VideoSurface;

// The player of one owner (the live stream, a replay, an ad break), kept for the owner's whole life
// so that two owners never share one. It plays one item at a time; every media request of the item
// (playlists, segments, file ranges) carries the Referer given to play, the program's User-Agent and
// X-VL-App, and the member's service cookies that the address may receive.
//
// Reports: a tick every half second of media time while it advances, the end of the item, its
// failure. Each report goes first to the C++ callback (onTick, onEnd, onFail: what C++ owners such
// as the ad runner and the live model set) and then out as a signal (tick, ended, failed: what QML
// connects to); either may be left unset. Both run on the GUI thread, only for the current item:
// never for an item that play or stop replaced, never after destruction. A callback may destroy
// the Video; nothing is reported after that.
//
// Nothing here waits for libmpv on the GUI thread: the player is made and ended on a worker
// thread, requests are asynchronous and libmpv's events are read as they come.
//
// Output, chosen when the Video is made, by default from the environment variable VELMORA_VIDEO:
//   unset    Screen: the picture through a VideoSurface (vo=libmpv), sound, hwdec=auto-safe
//   "null"   Null: no picture, no sound, software decoding (tests, velmora play)
//   "quiet"  Quiet: the picture through a VideoSurface, no sound, software decoding (drawing tests)
//
// A master playlist of several variants plays "Auto" (AutoVariant): the item starts on the
// variant that the throughput last measured sustains (the lowest before any measure, or after a
// start that failed: the line may carry nothing more), steps down after a stall and up after a
// healthy stretch when the line carries the next. What an address answers is read before libmpv
// gets it (MasterPlaylist): a playlist past its bounds fails as an item that cannot play; the
// variants' bitrates come from the master playlist read there; one that cannot be read plays on as
// libmpv chose, without adapting. Where it can be sought is Timeline's.
class Video : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    // The item played to its end; the next play or stop clears it.
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY atEndChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    // How fast media time runs: one of speeds() (a replay's choice; the live stream plays at 1).
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    // The item waits for data: loading, or stopped for want of it.
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    // The variant that "Auto" plays, by its picture height ("480p"); empty unless the item is a
    // master playlist of several variants.
    Q_PROPERTY(QString variant READ variant NOTIFY variantChanged)
    // A live stream (no end, no duration of its own): where it can be sought, in media time (what
    // the player holds of it, behind and ahead), and how far the picture is behind its live edge.
    Q_PROPERTY(bool live READ live NOTIFY liveChanged)
    Q_PROPERTY(double seekStart READ seekStart NOTIFY seekRangeChanged)
    Q_PROPERTY(double seekEnd READ seekEnd NOTIFY seekRangeChanged)
    Q_PROPERTY(double behind READ behind NOTIFY behindChanged)
    // Worth seeking: an item with a duration, or a live one holding more than a few segments.
    Q_PROPERTY(bool canSeek READ canSeek NOTIFY canSeekChanged)

public:
    enum class Output { Screen, Null, Quiet };
    Q_ENUM(Output)

    explicit Video(QObject *parent = nullptr);
    explicit Video(Output output, QObject *parent = nullptr);
    ~Video() override;

    static Output outputFromEnvironment();

    // Players made while held open libmpv only once released. The window holds them through its
    // start: opening libmpv loads over two hundred libraries under the dynamic loader's lock, which
    // the window's own QML plugins then wait for. GUI thread only.
    static void holdPlayers();
    static void releasePlayers();

    std::function<void(double)> onTick; // seconds of media time
    std::function<void()> onEnd;
    std::function<void()> onFail;
    // An item whose media time stays still this long after its first picture, while it is not
    // paused, fails: a server that stops answering ends in onFail, not in a frozen picture.
    int stallMs = 15'000;
    // An item that shows no first picture in this long fails. Longer than stallMs: on a line that
    // barely carries the lowest variant (25 kB/s), opening a master playlist reads the start of
    // every variant and the first picture comes after about 11 s.
    int startMs = 60'000;
    // At most this much of what was played is kept, for seeking back; negative: libmpv's default.
    // Every new item starts without any.
    qint64 backBytes = -1;

    // Replaces the current item by the media at `url` (http, https or file) and plays it, from
    // `startAt` seconds when that is above 5, else from where the media starts (the live edge of a
    // live stream). An address that cannot be played, or a referer with control characters, calls
    // onFail at once and changes nothing.
    Q_INVOKABLE void play(const QString &url, const QString &referer, double startAt);
    // Drops the current item; nothing more is reported about it.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(double seconds);
    // From where the picture is, within what can be sought (the duration, or a live stream's range).
    Q_INVOKABLE void seekBy(double seconds);
    // The next speed of speeds() up or down (`steps` 1 or -1), stopping at either end.
    Q_INVOKABLE void stepSpeed(int steps);
    static QList<double> speeds() { return {0.75, 1.0, 1.25, 1.5, 2.0}; }
    // Pauses or plays on; an item played to its end plays again from its start.
    Q_INVOKABLE void togglePause();

    double duration() const { return m_timeline->duration(); } // 0 while unknown, and for live streams
    double position() const { return m_position; }
    bool paused() const { return m_paused; }
    bool atEnd() const { return m_atEnd; }
    double volume() const { return m_volume; } // 0 to 100
    bool waiting() const { return m_loading || m_starved; }
    QString variant() const;
    bool live() const { return m_timeline->live(); }
    double seekStart() const { return m_timeline->seekStart(); }
    double seekEnd() const { return m_timeline->seekEnd(); }
    double behind() const { return m_timeline->behind(); }
    bool canSeek() const { return m_timeline->canSeek(); }
    static constexpr double shortestLiveRange = Timeline::shortestLiveRange;
    // Why the last item failed, in a sentence for the member, when the player knows better than
    // its user (the profile cannot hold the item's cookies); empty otherwise.
    QString failure() const { return m_failure; }
    void setVolume(double volume);
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    double speed() const { return m_speed; }
    // Another value than those of speeds() is taken as the nearest of them.
    void setSpeed(double speed);

Q_SIGNALS:
    void tick(double seconds);
    void ended();
    void failed();
    void durationChanged();
    void positionChanged();
    void pausedChanged();
    void atEndChanged();
    void volumeChanged();
    void mutedChanged();
    void speedChanged();
    void waitingChanged();
    void variantChanged();
    void liveChanged();
    void seekRangeChanged();
    void behindChanged();
    void canSeekChanged();
    // The player exists now: a surface may attach its renderer.
    void playerReady();

private:
    friend class VideoSurface;

    // An item waiting for the player, or for the surface's first frame.
    struct Load
    {
        QByteArray url;
        LoadOptions::List options; // per item
        bool checked = false;      // what the address answers passed its bounds
    };
    void adopt();
    void handle(const mpv_event &event);
    void onReply(const mpv_event &event);
    void onEndFile(const mpv_event &event);
    void onProperty(const mpv_event_property &property);
    void onTime(double seconds);
    void onPause(bool paused);
    void send();
    void forget();
    void setWaiting(bool loading, bool starved);
    void stalled();
    int progressMs() const;
    void forgetLineIfNotStarted();
    void fail(const char *why, const QString &url);
    template<typename... Args>
    void report(const std::function<void(Args...)> &callback, void (Video::*signal)(Args...), Args... args);

    // For VideoSurface: the player its renderer draws, once made; whether a surface shows this
    // Video and whether its render context exists (an item waits for it before loading).
    std::shared_ptr<mpv_handle> player() const;
    void setSurface(bool attached);
    void setRendering(bool rendering);
    // The surface is moving to another window, whose render context will replace this one: libmpv
    // lets go of the picture first (a render context freed under a playing picture fails the
    // item), then `released` runs. The picture comes back with the next render context.
    void releasePicture(std::function<void()> released);

    mpv_handle *mpv() const;
    std::unique_ptr<MpvPlayer> m_player;
    bool m_noPlayer = false; // libmpv could not start
    std::optional<Load> m_pending;
    std::unique_ptr<CookieFile> m_cookies;
    quint64 m_generation = 0; // of the latest play or stop; tags the load request
    qint64 m_item = -1;       // the playlist entry of the current item, -1 while none or unknown
    bool m_started = false;   // the current item has begun (its times are its own)
    bool m_surface = false;
    bool m_rendering = false;
    bool m_pictureAway = false; // taken off the render context by releasePicture
    std::function<void()> m_pictureReleased;
    double m_position = 0;
    bool m_paused = false;
    bool m_atEnd = false;
    double m_volume = 100;
    bool m_muted = false;
    double m_speed = 1;
    qint64 m_lastHalf = -1; // the half second of the latest tick
    bool m_loading = false; // handed to the player, no picture yet
    bool m_starved = false; // paused by the player for want of data
    QTimer *m_stall;        // runs while the item is under way and not paused; media time restarts it

    QByteArray m_url;     // of the current item
    QByteArray m_referer; // its Referer
    QString m_failure;
    AutoVariant *m_auto;
    Timeline *m_timeline;
};

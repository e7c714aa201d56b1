// SPDX-License-Identifier: GPL-3.0-or-later
#include "MprisPlayer.h"

#include "MediaPanel.h"
#include "ShownMedia.h"
#include "Video.h"

#include <QDBusMessage>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Video counts in seconds and MPRIS in microseconds: 2.5 s goes out as 2500000.
constexpr double microseconds = 1e6;
// Must match the path MediaPanel registers, as PropertiesChanged is sent from it.
const QString objectPath = u"/org/mpris/MediaPlayer2"_s;

Video *shownVideo()
{
    return ShownMedia::instance().video();
}

// The shown video when its speed can change: a replay's.
Video *replayVideo()
{
    // Null for a live stream and also when nothing is shown, so callers need one check for both.
    return ShownMedia::instance().live() ? nullptr : shownVideo();
}
} // namespace

MprisPlayer::MprisPlayer(MediaPanel *panel, QDBusConnection bus) : QDBusAbstractAdaptor(panel), m_bus(std::move(bus))
{
    // The base for the first comparison: the first announce() sends only what differs from this.
    m_announced = state();
    connect(&ShownMedia::instance(), &ShownMedia::changed, this, &MprisPlayer::announce);
}

QString MprisPlayer::playbackStatus() const
{
    const Video *video = shownVideo();
    if (!video)
        return u"Stopped"_s;
    return video->paused() ? u"Paused"_s : u"Playing"_s;
}

QDBusObjectPath MprisPlayer::trackId() const
{
    if (!shownVideo())
        return QDBusObjectPath(u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s);
    // The number grows with each new title, so a client can tell a new track from the one it knew.
    return QDBusObjectPath(u"/fr/velmora/Velmora/track/"_s + QString::number(m_track));
}

QVariantMap MprisPlayer::metadata() const
{
    const ShownMedia &shown = ShownMedia::instance();
    QVariantMap data{{u"mpris:trackid"_s, QVariant::fromValue(trackId())}};
    const Video *video = shown.video();
    // Without a video the map holds the track id alone, which is then NoTrack.
    if (!video)
        return data;
    data.insert(u"xesam:title"_s, shown.title());
    data.insert(u"velmora:live"_s, shown.live());
    if (shown.art().isValid())
        data.insert(u"mpris:artUrl"_s, shown.art().toString());
    // A duration of zero or less leaves the length out instead of announcing a track of no length.
    // 90.5 s gives 90500000.
    if (video->duration() > 0)
        data.insert(u"mpris:length"_s, qlonglong(video->duration() * microseconds));
    return data;
}

double MprisPlayer::volume() const
{
    const Video *video = shownVideo();
    return video ? video->volume() / 100 : 1.0;
}

void MprisPlayer::setVolume(double volume)
{
    // NaN and infinity can arrive over the bus and are dropped here. MPRIS has 1.0 where Video has
    // 100, so 0.5 is passed on as 50.
    if (Video *video = shownVideo(); video && std::isfinite(volume))
        video->setVolume(volume * 100);
}

double MprisPlayer::rate() const
{
    const Video *video = replayVideo();
    return video ? video->speed() : 1.0;
}

// 0 is a pause, as panels mean it; a rate out of the range is refused, one within it is taken as
// the nearest speed offered.
void MprisPlayer::setRate(double rate)
{
    Video *video = replayVideo();
    if (!video || !std::isfinite(rate))
        return;
    // Tested before the range, which would refuse 0 whenever the slowest speed is above it.
    if (rate == 0)
        return Pause();
    if (rate >= minimumRate() && rate <= maximumRate())
        video->setSpeed(rate);
}

double MprisPlayer::minimumRate() const
{
    // Relies on speeds() being sorted, slowest first, and not empty. Without a replay both ends
    // are 1.0, which tells panels that the rate is fixed.
    return replayVideo() ? Video::speeds().constFirst() : 1.0;
}

double MprisPlayer::maximumRate() const
{
    return replayVideo() ? Video::speeds().constLast() : 1.0;
}

qlonglong MprisPlayer::position() const
{
    const Video *video = shownVideo();
    return video ? qlonglong(video->position() * microseconds) : 0;
}

bool MprisPlayer::canPlay() const
{
    return shownVideo() != nullptr;
}

bool MprisPlayer::canSeek() const
{
    const Video *video = shownVideo();
    return video && video->canSeek();
}

void MprisPlayer::Pause()
{
    // togglePause() flips whatever state it finds, so without the paused() test a second Pause
    // would start playback again.
    if (Video *video = shownVideo(); video && !video->paused())
        video->togglePause();
}

void MprisPlayer::PlayPause()
{
    if (Video *video = shownVideo())
        video->togglePause();
}

void MprisPlayer::Stop()
{
    Pause();
}

void MprisPlayer::Play()
{
    // The mirror of Pause(): a video that already plays must not be toggled, or Play would pause
    // it.
    if (Video *video = shownVideo(); video && video->paused())
        video->togglePause();
}

// Within what can be sought: a live stream's range, or the duration.
void MprisPlayer::Seek(qlonglong offset)
{
    // Passing the current track id satisfies the track test in SetPosition(), which then applies
    // its limits to relative seeks too.
    SetPosition(trackId(), position() + offset);
}

void MprisPlayer::SetPosition(const QDBusObjectPath &track, qlonglong position)
{
    Video *video = shownVideo();
    // canSeek() is false without a video, so video is not null after this test. An id other than
    // the current one was meant for another track, and must not move this one.
    if (!canSeek() || track != trackId() || position < 0)
        return;
    const double asked = position / microseconds;
    // A live range can start above zero, so both ends are clamped; a replay needs only the upper
    // limit, negatives being refused above. In a 60 s replay, 75000000 becomes 60.
    const double seconds =
        video->live() ? std::clamp(asked, video->seekStart(), video->seekEnd()) : std::min(asked, video->duration());
    video->seek(seconds);
    // Carries the limited position, not the requested one, so panels do not show a place beyond
    // the end.
    Q_EMIT Seeked(qlonglong(seconds * microseconds));
}

// The values announce() compares and sends, keyed by their D-Bus property names. Position is left
// out, because it moves throughout playback; clients read it and listen for Seeked.
QVariantMap MprisPlayer::state() const
{
    return {
        {u"PlaybackStatus"_s, playbackStatus()},
        {u"Metadata"_s, metadata()},
        {u"Volume"_s, volume()},
        {u"Rate"_s, rate()},
        {u"MinimumRate"_s, minimumRate()},
        {u"MaximumRate"_s, maximumRate()},
        {u"CanPlay"_s, canPlay()},
        {u"CanPause"_s, canPlay()},
        {u"CanSeek"_s, canSeek()},
    };
}

// What changed since the last announce, in one PropertiesChanged signal.
void MprisPlayer::announce()
{
    const ShownMedia &shown = ShownMedia::instance();
    // Title and live flag together identify a track, so a stream and a replay of the same title
    // count as two. No video gives an empty string, so a title that returns after a gap gets a new
    // number.
    const QString title = shown.video() ? shown.title() + (shown.live() ? u"\n1"_s : u"\n0"_s) : QString();
    if (title != m_trackTitle) {
        // This has to happen before state() is called, since the metadata carries the track id:
        // the first title announced becomes track/1.
        m_trackTitle = title;
        ++m_track;
    }
    const QVariantMap now = state();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        // Metadata is compared as one value, so a new title or picture sends the whole map.
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_announced = now;
    // ShownMedia may signal a change that touches none of these properties; no signal goes out
    // then.
    if (changed.isEmpty())
        return;
    // Built by hand, since Qt's adaptors do not emit PropertiesChanged for their properties.
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    // The last argument lists properties invalidated without a value; it is empty because each
    // change carries its new value.
    signal << u"org.mpris.MediaPlayer2.Player"_s << changed << QStringList();
    m_bus.send(signal);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "NowPlaying.h"

#include "PlayerLog.h"
#include "Profile.h"
#include "ShownMedia.h"
#include "Video.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace {
// Carries volume, mute and speed from one video to the next and between runs, through a settings
// file. setVideo() applies the stored values, then listens; changed() copies the player's new
// values into members, and remember() writes them once they have settled, or sooner when the video
// is replaced or either object ends. Title, art and the live flag go through update(), which
// signals only real changes.
const QString volumeKey = u"sound/volume"_s;
const QString mutedKey = u"sound/muted"_s;
const QString speedKey = u"play/speed"_s;
constexpr int settleMs = 500;
} // namespace

NowPlaying::NowPlaying(QObject *parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &NowPlaying::remember);
    ShownMedia::instance().add(this);
}

NowPlaying::~NowPlaying()
{
    // A change younger than 500 ms still waits for the timer, which ends with this object.
    remember();
    ShownMedia::instance().remove(this);
}

QString NowPlaying::soundFile()
{
    return Profile::file(u"player.ini"_s);
}

void NowPlaying::setVideo(Video *video)
{
    if (m_video == video)
        return;
    // Written before the file is read below, so the new video gets the old one's latest values.
    remember();
    if (m_video)
        m_video->disconnect(this);
    m_video = video;
    if (video) {
        // A value that does not read as one (a file edited by hand) leaves the player's own.
        const QVariantHash settings = Profile::settings(soundFile(), maxSoundBytes);
        bool isNumber = false;
        if (const double volume = settings.value(volumeKey).toDouble(&isNumber); isNumber)
            video->setVolume(volume);
        // Only these two words count: toBool() alone would take any other text, such as "no", for
        // true.
        if (const QVariant muted = settings.value(mutedKey);
            muted.toString() == u"true"_s || muted.toString() == u"false"_s)
            video->setMuted(muted.toBool());
        if (const double speed = settings.value(speedKey).toDouble(&isNumber); isNumber && !m_live)
            video->setSpeed(speed);
        // Connected after the stored values are applied, so that applying them does not count as a
        // change to save.
        connect(video, &Video::volumeChanged, this, &NowPlaying::changed);
        connect(video, &Video::speedChanged, this, &NowPlaying::changed);
        connect(video, &Video::mutedChanged, this, &NowPlaying::changed);
        connect(video, &QObject::destroyed, this, &NowPlaying::remember);
    }
    Q_EMIT videoChanged();
    ShownMedia::instance().touch(this);
}

void NowPlaying::changed()
{
    // Copies, because remember() may run when the video is already destroyed.
    m_volume = m_video->volume();
    m_muted = m_video->muted();
    if (!m_live)
        m_speed = m_video->speed();
    m_pending = true;
    // Each change restarts the wait: changes at 0, 200 and 400 ms give one write, at about 900 ms.
    m_settle.start();
}

void NowPlaying::remember()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_settle.stop();
    QString error;
    const bool saved = Profile::changeSettings(
        soundFile(), maxSoundBytes,
        [this](QSettings &settings) {
            settings.setValue(volumeKey, m_volume);
            settings.setValue(mutedKey, m_muted);
            // changed() skips the speed while live; without a positive one the stored speed is
            // left as it is.
            if (m_speed > 0)
                settings.setValue(speedKey, m_speed);
        },
        &error);
    if (!saved)
        qCWarning(lcPlayer) << "cannot keep the volume in" << soundFile() << ":" << error;
}

template<typename T>
void NowPlaying::update(T &field, const T &value, void (NowPlaying::*changed)())
{
    if (field == value)
        return;
    // Set before the signal, so that a slot reading it back sees the new value.
    field = value;
    Q_EMIT(this->*changed)();
    ShownMedia::instance().touch(this);
}

void NowPlaying::setTitle(const QString &title)
{
    update(m_title, title, &NowPlaying::titleChanged);
}

// The live stream plays at its own pace: a replay's speed is neither given to it nor taken from it.
void NowPlaying::setLive(bool live)
{
    // Set before setSpeed(1), so that changed() already sees a live stream and keeps a replay's
    // 1.5 in m_speed.
    update(m_live, live, &NowPlaying::liveChanged);
    if (live && m_video)
        m_video->setSpeed(1);
}

void NowPlaying::setArt(const QUrl &art)
{
    update(m_art, art, &NowPlaying::artChanged);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "NowPlaying.h"

#include "PlayerLog.h"
#include "Profile.h"
#include "ShownMedia.h"
#include "Video.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace {
const QString volumeKey = u"sound/volume"_s;
const QString mutedKey = u"sound/muted"_s;
} // namespace

NowPlaying::NowPlaying(QObject *parent) : QObject(parent)
{
    ShownMedia::instance().add(this);
}

NowPlaying::~NowPlaying()
{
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
    if (m_video)
        m_video->disconnect(this);
    m_video = video;
    if (video) {
        // A value that does not read as one (a file edited by hand) leaves the player's own.
        const QSettings settings(soundFile(), QSettings::IniFormat);
        bool isNumber = false;
        if (const double volume = settings.value(volumeKey).toDouble(&isNumber); isNumber)
            video->setVolume(volume);
        if (const QVariant muted = settings.value(mutedKey);
            muted.toString() == u"true"_s || muted.toString() == u"false"_s)
            video->setMuted(muted.toBool());
        connect(video, &Video::volumeChanged, this, &NowPlaying::remember);
        connect(video, &Video::mutedChanged, this, &NowPlaying::remember);
    }
    Q_EMIT videoChanged();
    ShownMedia::instance().touch(this);
}

void NowPlaying::remember() const
{
    const double volume = m_video->volume();
    const bool muted = m_video->muted();
    QString error;
    const bool saved = Profile::changeSettings(
        soundFile(),
        [&](QSettings &settings) {
            settings.setValue(volumeKey, volume);
            settings.setValue(mutedKey, muted);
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
    field = value;
    Q_EMIT(this->*changed)();
    ShownMedia::instance().touch(this);
}

void NowPlaying::setTitle(const QString &title)
{
    update(m_title, title, &NowPlaying::titleChanged);
}

void NowPlaying::setLive(bool live)
{
    update(m_live, live, &NowPlaying::liveChanged);
}

void NowPlaying::setArt(const QUrl &art)
{
    update(m_art, art, &NowPlaying::artChanged);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Video.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Declared by a screen beside the VideoSurface of its main video (the live page, the replay
// player): what plays, for the desktop's media panel and the screen saver (see ShownMedia). Its
// video takes the volume, mute and (unless live) speed kept in the profile ("player.ini"), and keeps
// their changes: once they have settled for a moment (a dragged slider changes the volume many
// times a second, and each write is a synced file), and at the latest when the entry or its video goes.
class NowPlaying : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Video *video READ video WRITE setVideo NOTIFY videoChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(QUrl art READ art WRITE setArt NOTIFY artChanged)

public:
    explicit NowPlaying(QObject *parent = nullptr);
    ~NowPlaying() override;

    Video *video() const { return m_video; }
    void setVideo(Video *video);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool live() const { return m_live; }
    void setLive(bool live);
    QUrl art() const { return m_art; }
    void setArt(const QUrl &art);

    // The profile's file that keeps the sound settings.
    static QString soundFile();
    // The sound's file holds two lines: one far larger is not read.
    static constexpr qint64 maxSoundBytes = 16 * 1024;

Q_SIGNALS:
    void videoChanged();
    void titleChanged();
    void liveChanged();
    void artChanged();

private:
    // A change of the volume or mute: kept once they settle.
    void changed();
    // Writes what is pending, if anything.
    void remember();
    // Sets a field, and when it changed: its signal, and the media panel told.
    template<typename T>
    void update(T &field, const T &value, void (NowPlaying::*changed)());

    QPointer<Video> m_video;
    QString m_title;
    bool m_live = false;
    QUrl m_art;
    QTimer m_settle;
    double m_volume = 0;
    bool m_muted = false;
    double m_speed = 0; // a replay's, once changed; 0: none to keep
    bool m_pending = false;
};

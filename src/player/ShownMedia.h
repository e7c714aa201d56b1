// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class NowPlaying;
class Video;

// The video the window shows (the live stream or a replay), as the desktop sees it: its title,
// whether it is live, its picture, whether it plays. It is the latest NowPlaying made of those
// still alive; `changed` tells every change of any of it, for the media panel and the screen saver.
class ShownMedia : public QObject
{
    Q_OBJECT

public:
    static ShownMedia &instance();

    Video *video() const;
    QString title() const;
    bool live() const;
    QUrl art() const;
    // An item under way and not paused.
    bool playing() const;

    void add(NowPlaying *entry);
    void remove(NowPlaying *entry);
    // Something about `entry` changed.
    void touch(const NowPlaying *entry);

Q_SIGNALS:
    void changed();

private:
    NowPlaying *current() const;
    void follow();

    QList<NowPlaying *> m_entries; // oldest first
    QPointer<Video> m_followed;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShownMedia.h"

#include "NowPlaying.h"
#include "Video.h"

// Keeps the living entries in a list whose last one is shown; the getters read through it and
// answer null, empty or false when the list is empty. Adding, removing or touching an entry leads
// to follow(), which moves the connections to the shown entry's video and then emits changed().
ShownMedia &ShownMedia::instance()
{
    static ShownMedia shown;
    return shown;
}

NowPlaying *ShownMedia::current() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.back();
}

Video *ShownMedia::video() const
{
    const NowPlaying *entry = current();
    return entry ? entry->video() : nullptr;
}

QString ShownMedia::title() const
{
    const NowPlaying *entry = current();
    return entry ? entry->title() : QString();
}

bool ShownMedia::live() const
{
    const NowPlaying *entry = current();
    return entry && entry->live();
}

QUrl ShownMedia::art() const
{
    const NowPlaying *entry = current();
    return entry ? entry->art() : QUrl();
}

bool ShownMedia::playing() const
{
    const Video *shown = video();
    return shown && !shown->paused();
}

void ShownMedia::add(NowPlaying *entry)
{
    // An entry added again moves to the end, so it is listed once and becomes the shown one.
    m_entries.removeAll(entry);
    m_entries.append(entry);
    follow();
}

void ShownMedia::remove(NowPlaying *entry)
{
    if (m_entries.removeAll(entry) > 0)
        follow();
}

void ShownMedia::touch(const NowPlaying *entry)
{
    if (entry == current())
        follow();
}

// Listens to the shown video alone: its pause, sound and speed are part of what the desktop shows.
void ShownMedia::follow()
{
    if (m_followed != video()) {
        // Null also when the followed video was destroyed, its connections gone with it.
        if (m_followed)
            m_followed->disconnect(this);
        m_followed = video();
        if (m_followed) {
            connect(m_followed, &Video::pausedChanged, this, &ShownMedia::changed);
            connect(m_followed, &Video::volumeChanged, this, &ShownMedia::changed);
            connect(m_followed, &Video::speedChanged, this, &ShownMedia::changed);
            connect(m_followed, &Video::durationChanged, this, &ShownMedia::changed);
            connect(m_followed, &Video::canSeekChanged, this, &ShownMedia::changed);
        }
    }
    // Emitted even when the video stays the same, as a touched entry may have a new title or
    // picture.
    Q_EMIT changed();
}

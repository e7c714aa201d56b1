// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <optional>

struct mpv_node;
class QTimer;

// Where a player's item can be sought: its duration, when it can seek, or for a live item (no end,
// no duration of its own) what the player holds of it, in media time, and how far the picture is
// behind the live edge. The edge moves on with the clock from where the first picture showed (the
// player starts at the edge), whatever the picture does meanwhile: a pause or a stall leaves it
// behind.
class Timeline : public QObject
{
    Q_OBJECT

public:
    // `position` reads the picture's media time.
    Timeline(std::function<double()> position, QObject *parent);

    double duration() const { return m_duration; } // 0 while unknown, and for live items
    double mediaDuration() const { return m_mediaDuration; }
    bool seekable() const { return m_seekable; }
    bool live() const { return m_live; }
    double seekStart() const { return m_seekStart; }
    double seekEnd() const { return m_seekEnd; }
    double behind() const { return m_behind; }
    bool canSeek() const { return m_canSeek; }
    static constexpr double shortestLiveRange = 12; // seconds: a few of a live stream's segments

    // libmpv's duration and seekability of the item. A live stream has a duration too, that of
    // what is buffered: only media that can seek show one.
    void showDuration(double media, bool seekable);
    // The first picture, at `position`: an item that cannot seek shows at its live edge.
    void begin(double position);
    // What the player holds of a live stream now, as libmpv's demuxer-cache-state.
    void read(const mpv_node &state);
    void showBehind();
    // The item is no live one, or no more.
    void endLive();
    // Where a seek by `seconds` from the picture goes: within what the player holds of a live
    // item, within the duration otherwise; none when there is nothing that way.
    std::optional<double> seekBy(double seconds) const;
    // An end of the file at the picture cuts the item short of its duration.
    bool cutShort() const;

Q_SIGNALS:
    void durationChanged();
    void liveChanged();
    void seekRangeChanged();
    void behindChanged();
    void canSeekChanged();

private:
    void showCanSeek();

    std::function<double()> m_position;
    double m_duration = 0;      // shown: 0 unless the media can seek
    double m_mediaDuration = 0; // as libmpv gives it
    bool m_seekable = false;
    bool m_live = false;
    double m_seekStart = 0;
    double m_seekEnd = 0;
    double m_behind = 0;
    bool m_canSeek = false;
    double m_edgeAtStart = 0;
    QElapsedTimer m_sinceStart;
    QTimer *m_clock; // while a live item plays or pauses: its delay grows when paused
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Timeline.h"

#include "Changed.h"
#include "MpvCalls.h"

#include <QTimer>

#include <mpv/client.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr int behindMs = 250;        // how often a live item's delay is shown again
constexpr double endSlack = 1.0;     // an end of file further than this before the duration is a cut
constexpr double shortestSeek = 0.5; // less is no seek of a live item
} // namespace

Timeline::Timeline(std::function<double()> position, QObject *parent)
    : QObject(parent), m_position(std::move(position)), m_clock(new QTimer(this))
{
    m_clock->setInterval(behindMs);
    connect(m_clock, &QTimer::timeout, this, &Timeline::showBehind);
}

void Timeline::showDuration(double media, bool seekable)
{
    m_mediaDuration = media;
    m_seekable = seekable;
    change(this, m_duration, seekable ? media : 0.0, &Timeline::durationChanged);
    if (seekable)
        endLive();
    showCanSeek();
}

void Timeline::begin(double position)
{
    if (m_seekable)
        return;
    m_edgeAtStart = position;
    m_sinceStart.start();
    m_clock->start();
    change(this, m_live, true, &Timeline::liveChanged);
}

// The range around the picture, else the newest one.
void Timeline::read(const mpv_node &state)
{
    if (!m_live)
        return;
    const double position = m_position();
    const mpv_node *ranges = MpvCalls::entry(state, "seekable-ranges");
    double start = position, end = position;
    for (int i = 0; ranges && ranges->format == MPV_FORMAT_NODE_ARRAY && i < ranges->u.list->num; ++i) {
        const mpv_node *from = MpvCalls::entry(ranges->u.list->values[i], "start");
        const mpv_node *to = MpvCalls::entry(ranges->u.list->values[i], "end");
        if (!from || !to || from->format != MPV_FORMAT_DOUBLE || to->format != MPV_FORMAT_DOUBLE)
            continue;
        start = from->u.double_;
        end = to->u.double_;
        if (start <= position && position <= end)
            break;
    }
    if (start == m_seekStart && end == m_seekEnd)
        return;
    m_seekStart = start;
    m_seekEnd = end;
    Q_EMIT seekRangeChanged();
    showCanSeek();
}

void Timeline::showBehind()
{
    if (!m_live)
        return;
    const double position = m_position();
    const double edge = m_edgeAtStart + m_sinceStart.elapsed() / 1000.0;
    // The picture is never ahead of the edge: one that played faster (catching up after its start)
    // moves the edge on with it.
    if (position > edge)
        m_edgeAtStart += position - edge;
    change(this, m_behind, std::max(0.0, std::round((edge - position) * 10) / 10), &Timeline::behindChanged);
}

std::optional<double> Timeline::seekBy(double seconds) const
{
    const double position = m_position();
    const double to = position + seconds;
    // What the player holds, which the picture may have just left.
    const double held = std::clamp(to, std::min(m_seekStart, position), std::max(position, m_seekEnd - endSlack));
    // Nothing held that way: libmpv would try the stream itself, which cannot seek.
    if (m_live && (seconds < 0 ? held <= position - shortestSeek : held >= position + shortestSeek))
        return held;
    if (!m_live && m_duration > 0)
        return std::clamp(to, 0.0, m_duration);
    return std::nullopt;
}

// A connection that drops also reads as the end of the file: only the duration tells.
bool Timeline::cutShort() const
{
    return m_mediaDuration > 0 && m_position() < m_mediaDuration - endSlack;
}

void Timeline::endLive()
{
    m_clock->stop();
    change(this, m_behind, 0.0, &Timeline::behindChanged);
    if (m_seekStart != 0 || m_seekEnd != 0) {
        m_seekStart = m_seekEnd = 0;
        Q_EMIT seekRangeChanged();
    }
    change(this, m_live, false, &Timeline::liveChanged);
    showCanSeek();
}

// Worth seeking: an item with a duration, or a live one holding more than a few segments.
void Timeline::showCanSeek()
{
    const bool can = m_duration > 0 || (m_live && m_seekEnd - m_seekStart > shortestLiveRange);
    change(this, m_canSeek, can, &Timeline::canSeekChanged);
}

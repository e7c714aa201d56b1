// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// One quality of the live stream: the few MPEG-TS segments that the build made, played as an endless
// live stream. Segment number SEQUENCE is file SEQUENCE modulo their count, with its timestamps and
// continuity counters moved on by the loops already played, so that players see one stream that
// never jumps back.
class LiveLoop
{
public:
    // Reads DIR/index.m3u8, as ffmpeg wrote it, and every segment it lists. False, with *error set
    // and nothing kept, when they cannot be read.
    bool load(const QString &dir, QString *error);
    bool isEmpty() const { return m_segments.isEmpty(); }

    qint64 segmentMs() const { return m_segmentMs; }
    // A live playlist of the `window` segments that end with number `last` ("seg.ts?s=N" each).
    QByteArray playlist(qint64 last, int window) const;
    // Segment number `sequence`, retimed; empty for a negative number.
    QByteArray segment(qint64 sequence) const;

private:
    QList<QByteArray> m_segments;
    QList<QByteArray> m_durations; // as the playlist gave them, in seconds
    qint64 m_segmentMs = 0;
    qint64 m_loopTicks = 0;           // one loop in 90 kHz ticks
    QHash<int, int> m_packetsPerLoop; // packets carrying payload, per PID, over one loop
};

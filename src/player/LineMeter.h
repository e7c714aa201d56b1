// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkReply;

// What the line carries, measured by fetching one segment as the player would (its Referer, the
// program's User-Agent and X-VL-App, the member's cookies) and timing its arrival. At a live
// edge the player only fetches segments as they appear, bursts then idle, so its own speed is the
// speed of what plays, never more: this tells whether a higher variant would fit. The newest
// segment of a variant playlist is fetched; one that takes longer than its share of the line is
// cut, and what arrived by then is the measure. One probe at a time; drop() forgets it.
class LineMeter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LineMeter() override;

    void probe(const QUrl &playlist, const QByteArray &referer);
    void drop();
    bool probing() const { return !m_reply.isNull(); }
    // Bytes a second of the latest probe that measured something, and how long ago it ended (ms);
    // 0 and -1 before any.
    double bytesPerSecond() const { return m_bytesPerSecond; }
    qint64 ageMs() const { return m_measured.isValid() ? m_measured.elapsed() : -1; }

    // A segment slower than this is cut, what came by then its measure: on a slow line the probe
    // takes the line from the picture for no longer.
    static constexpr qint64 segmentDeadlineMs = 1'000;

private:
    QNetworkReply *get(const QUrl &url, qint64 deadlineMs, qint64 maxBytes);
    void onPlaylist(QNetworkReply *reply);
    void onSegment(QNetworkReply *reply);
    void end(QNetworkReply *reply);

    QPointer<QNetworkReply> m_reply;
    QByteArray m_referer;
    QElapsedTimer m_since; // of the segment's request
    qint64 m_received = 0; // of the segment, so far
    QElapsedTimer m_measured;
    double m_bytesPerSecond = 0;
};

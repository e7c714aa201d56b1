// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineMeter.h"

#include "PlayerLog.h"
#include "PlaylistGate.h"
#include "ReplyLimits.h"
#include "Site.h"

#include <QNetworkReply>

#include <algorithm>

namespace {
constexpr qint64 playlistDeadlineMs = 5'000;
constexpr qint64 maxSegmentBytes = 16 * 1024 * 1024;
constexpr qint64 shortestMs = 1; // a loopback segment may come within the clock's step

// The address of the newest segment a media playlist lists, resolved against it; empty when none.
QUrl newestSegment(const QByteArray &playlist, const QUrl &base)
{
    // Read from the end, because new segments are appended there: "seg7.ts" followed by
    // "#EXT-X-ENDLIST" and a final line break gives seg7.ts.
    const QList<QByteArray> lines = playlist.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QByteArray uri = line->trimmed();
        if (!uri.isEmpty() && !uri.startsWith('#'))
            return base.resolved(QUrl(QString::fromUtf8(uri)));
    }
    return {};
}
} // namespace

LineMeter::~LineMeter()
{
    drop();
}

void LineMeter::probe(const QUrl &playlist, const QByteArray &referer)
{
    // Must come before get(), which overwrites m_reply: one request at most is current.
    drop();
    m_referer = referer;
    QNetworkReply *reply = get(playlist, playlistDeadlineMs, PlaylistGate::maxBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onPlaylist(reply); });
}

void LineMeter::drop()
{
    if (QNetworkReply *reply = m_reply.data())
        end(reply);
}

QNetworkReply *LineMeter::get(const QUrl &url, qint64 deadlineMs, qint64 maxBytes)
{
    QNetworkRequest request(url);
    // A segment answered from a cache would not measure the line.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, url.scheme() == u"https");
    request.setRawHeader("Referer", m_referer);
    request.setRawHeader("User-Agent", Site::userAgent().toUtf8());
    request.setRawHeader("X-VL-App", Site::appId().toUtf8());
    QNetworkReply *reply = Site::session().get(request);
    ReplyLimits::apply(reply, deadlineMs, maxBytes);
    // The handlers compare their reply with m_reply to tell whether it is still the current one.
    m_reply = reply;
    return reply;
}

void LineMeter::onPlaylist(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    // Segment addresses are relative to where the playlist was finally found, so reply->url(),
    // which follows redirects, is the base.
    const QUrl segment = reply->error() == QNetworkReply::NoError && status == 200 && PlaylistGate::isPlaylist(body)
        ? newestSegment(body, reply->url())
        : QUrl();
    if (!segment.isValid() || segment.isEmpty())
        return;
    // The clock starts before the request, so the wait for the first byte counts and the measure
    // leans low.
    m_since.start();
    QNetworkReply *next = get(segment, segmentDeadlineMs, maxSegmentBytes);
    m_received = 0;
    // Bytes are counted as they arrive, so the count still stands when the reply is cut before its
    // end.
    connect(next, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { m_received = received; });
    connect(next, &QNetworkReply::finished, this, [this, next] { onSegment(next); });
}

// A segment cut at the deadline still measures the line: what came in that long.
void LineMeter::onSegment(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const qint64 ms = std::max(m_since.elapsed(), shortestMs);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 bytes = m_received;
    // A failed probe leaves the previous measure and its age untouched. The reply's error is not
    // tested, because a segment cut at the deadline ends with one and still counts.
    if (status != 200 || bytes <= 0)
        return;
    // 2,000,000 bytes in 1,600 ms give 1,250,000 bytes a second.
    m_bytesPerSecond = bytes * 1000.0 / double(ms);
    m_measured.start();
    qCDebug(lcPlayer) << "line measured:" << qint64(m_bytesPerSecond / 1000) << "kB/s," << bytes << "bytes in" << ms
                      << "ms";
}

void LineMeter::end(QNetworkReply *reply)
{
    // Forget and disconnect first: abort() emits finished() at once, which would otherwise run the
    // handler for a dropped probe. With the handler disconnected, the reply has to be released
    // here.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

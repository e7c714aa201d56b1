// SPDX-License-Identifier: GPL-3.0-or-later
#include "MasterPlaylist.h"

#include "PlayerLog.h"
#include "ReplyLimits.h"
#include "Site.h"

#include <QNetworkReply>
#include <QUrl>

#include <numeric>

namespace {
// Fetches a playlist over HTTP and pairs its variants with the tracks the caller already knows, by
// position. fetch() starts the request and keeps it in m_reply, and onFinished() parses, checks,
// sorts and hands over the result. m_reply names the one request still wanted: drop() clears it,
// and a reply that no longer matches it is ignored. A failure ends in a log line, without a call
// to the callback.
constexpr qint64 deadlineMs = 10'000;
constexpr qint64 maxBytes = 256 * 1024;
} // namespace

MasterPlaylist::~MasterPlaylist()
{
    drop();
}

void MasterPlaylist::fetch(const QByteArray &url, const QByteArray &referer, Listed listed,
                           std::function<void(Found)> found)
{
    drop();
    const QUrl address(QString::fromUtf8(url));
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, address.scheme() == u"https"); // no h2c upgrade
    request.setRawHeader("Referer", referer);
    request.setRawHeader("User-Agent", Site::userAgent().toUtf8());
    request.setRawHeader("X-VL-App", Site::appId().toUtf8());
    QNetworkReply *reply = Site::session().get(request);
    ReplyLimits::apply(reply, deadlineMs, maxBytes);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, listed = std::move(listed), found = std::move(found)] { onFinished(reply, listed, found); });
}

// The slot is disconnected before abort(), which emits finished at once and would otherwise run
// onFinished() from in here.
void MasterPlaylist::drop()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void MasterPlaylist::onFinished(QNetworkReply *reply, const Listed &listed, const std::function<void(Found)> &found)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    // Cleared before the callback runs, so that a fetch() or drop() made from it finds no request
    // to cancel.
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QList<AdaptiveQuality::Variant> read = reply->error() == QNetworkReply::NoError && status == 200
        ? AdaptiveQuality::variantsOf(reply->readAll())
        : QList<AdaptiveQuality::Variant>();
    // A failed fetch leaves `read` empty, so it fails this test too when tracks were listed. The
    // loop below indexes all three lists with the same i and needs their sizes equal.
    if (read.size() != listed.tracks.size() || listed.heights.size() != listed.tracks.size()) {
        qCInfo(lcPlayer) << "master playlist not understood (status" << status << reply->errorString() << ","
                         << read.size() << "variants for" << listed.tracks.size() << "tracks): no \"Auto\"";
        return;
    }
    // By rising bitrate, each with its tracks; the height libmpv read wins over the playlist's.
    QList<qsizetype> order(read.size());
    // Positions are sorted, not variants, so that each still finds its tracks and height: bitrates
    // 3000, 800, 1500 give the order 1, 2, 0. Equal bitrates keep the playlist's order.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return read[a].bitsPerSecond < read[b].bitsPerSecond; });
    Found result;
    for (qsizetype i : order) {
        // The size before the append is the index this variant is about to take. When no track
        // matches, playing stays 0, the lowest bitrate.
        if (listed.tracks[i].video == listed.playingVideo)
            result.playing = int(result.variants.size());
        result.variants.append({read[i].bitsPerSecond, listed.heights[i] > 0 ? listed.heights[i] : read[i].height});
        result.tracks.append(listed.tracks[i]);
    }
    found(std::move(result));
}

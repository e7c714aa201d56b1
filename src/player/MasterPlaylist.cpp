// SPDX-License-Identifier: GPL-3.0-or-later
#include "MasterPlaylist.h"

#include "PlayerLog.h"
#include "PlaylistGate.h"
#include "ReplyLimits.h"
#include "Site.h"

#include <QNetworkReply>
#include <QUrl>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 deadlineMs = 10'000;
constexpr QByteArrayView tag = "#EXTM3U"; // enough bytes to tell a playlist
} // namespace

MasterPlaylist::~MasterPlaylist()
{
    drop();
}

void MasterPlaylist::check(const QByteArray &url, const QByteArray &referer, std::function<void(QString)> checked)
{
    drop();
    m_master.clear();
    const QUrl address(QString::fromUtf8(url));
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, address.scheme() == u"https"); // no h2c upgrade
    request.setRawHeader("Referer", referer);
    request.setRawHeader("User-Agent", Site::userAgent().toUtf8());
    request.setRawHeader("X-VL-App", Site::appId().toUtf8());
    QNetworkReply *reply = Site::session().get(request);
    m_reply = reply;
    m_playlist = false;
    // Before the limits' own check: the first bytes are seen before a cut discards them.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, checked] { onFirstBytes(reply, checked); });
    ReplyLimits::apply(reply, deadlineMs, PlaylistGate::maxBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, checked] { onFinished(reply, checked); });
}

void MasterPlaylist::drop()
{
    if (QNetworkReply *reply = m_reply.data())
        end(reply);
}

void MasterPlaylist::end(QNetworkReply *reply)
{
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

// A video file is the player's to read: it is not fetched here past its first bytes.
void MasterPlaylist::onFirstBytes(QNetworkReply *reply, const std::function<void(QString)> &checked)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply != m_reply || m_playlist || status >= 400 || reply->bytesAvailable() < tag.size())
        return;
    m_playlist = PlaylistGate::isPlaylist(reply->peek(64));
    if (m_playlist)
        return;
    end(reply);
    checked({});
}

void MasterPlaylist::onFinished(QNetworkReply *reply, const std::function<void(QString)> &checked)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray(); // a cut one is closed
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool whole = reply->error() == QNetworkReply::NoError && ReplyLimits::breach(reply).isEmpty();
    // A refusal of the media host is the player's too: the item fails at once.
    // A cut answer is gone: what its first bytes were decides.
    const QByteArray head = whole || !m_playlist ? body : QByteArray(tag.data(), tag.size());
    const QString why =
        status >= 400 ? u"the address answered %1"_s.arg(status) : PlaylistGate::refusal(head, whole, reply->url());
    if (!why.isEmpty())
        qCWarning(lcPlayer) << "playlist refused:" << why << ReplyLimits::breach(reply);
    else if (whole && status == 200 && PlaylistGate::isPlaylist(body))
        m_master = body;
    checked(why);
}

std::optional<MasterPlaylist::Found> MasterPlaylist::match(const Listed &listed) const
{
    const QList<AdaptiveQuality::Variant> read = AdaptiveQuality::variantsOf(m_master);
    if (read.size() != listed.tracks.size() || listed.heights.size() != listed.tracks.size()) {
        qCInfo(lcPlayer) << "master playlist not understood (" << read.size() << "variants for" << listed.tracks.size()
                         << "tracks): no \"Auto\"";
        return std::nullopt;
    }
    // By rising bitrate, each with its tracks; the height libmpv read wins over the playlist's.
    QList<qsizetype> order(read.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return read[a].bitsPerSecond < read[b].bitsPerSecond; });
    Found result;
    for (qsizetype i : order) {
        if (listed.tracks[i].video == listed.playingVideo)
            result.playing = int(result.variants.size());
        result.variants.append(
            {read[i].bitsPerSecond, listed.heights[i] > 0 ? listed.heights[i] : read[i].height, read[i].uri});
        result.tracks.append(listed.tracks[i]);
    }
    return result;
}

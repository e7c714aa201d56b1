// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdaptiveQuality.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QNetworkReply;

// The variants of the master playlist an item plays, for "Auto": libmpv lists one video track (and,
// when each variant carries its own sound, one audio track) per variant, in the playlist's order,
// but not their bitrates. The playlist is fetched once more as the player fetched it (its Referer,
// the program's User-Agent and X-VL-App, the member's cookies), within a deadline and a size, and
// matched with the tracks. One fetch at a time: a new one, drop() or the object's end forgets the
// one before.
class MasterPlaylist : public QObject
{
    Q_OBJECT

public:
    // One variant as libmpv's tracks: its video track, its audio track (0: none of its own).
    struct Tracks
    {
        qint64 video = 0, audio = 0;
    };
    // What libmpv lists: the tracks of each variant in the playlist's order, the picture height it
    // read for each (0: unknown), and the video track that plays.
    struct Listed
    {
        QList<Tracks> tracks;
        QList<int> heights;
        qint64 playingVideo = 0;
    };
    // What the fetch found: the variants by rising bitrate, their tracks in the same order, and the
    // index of the one that plays.
    struct Found
    {
        QList<AdaptiveQuality::Variant> variants;
        QList<Tracks> tracks;
        int playing = 0;
    };

    using QObject::QObject;
    ~MasterPlaylist() override;

    // `found` runs on the GUI thread once the playlist is read and matches `listed`; a playlist that
    // cannot be fetched or read is logged, and nothing runs.
    void fetch(const QByteArray &url, const QByteArray &referer, Listed listed, std::function<void(Found)> found);
    void drop();

private:
    void onFinished(QNetworkReply *reply, const Listed &listed, const std::function<void(Found)> &found);

    QPointer<QNetworkReply> m_reply;
};

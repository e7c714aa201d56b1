// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdaptiveQuality.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QNetworkReply;

// What an item's address answers, read before the player gets it, as the player fetches it (its
// Referer, the program's User-Agent and X-VL-App, the member's cookies), within a deadline: what
// PlaylistGate refuses never reaches libmpv, nor an address the media host refuses (an HTTP
// error). Anything else passes, and is the player's to read: a video file (left after its first
// bytes), a playlist within its bounds, a fetch that failed before any answer.
//
// A master that passed gives the variants' bitrates, for "Auto": libmpv lists one video track
// (and, when each variant carries its own sound, one audio track) per variant, in the playlist's
// order, but not their bitrates. One check at a time: a new one, drop() or the object's end
// forgets the one before.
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
    // The variants by rising bitrate, their tracks in the same order, and the index of the one
    // that plays.
    struct Found
    {
        QList<AdaptiveQuality::Variant> variants;
        QList<Tracks> tracks;
        int playing = 0;
    };

    using QObject::QObject;
    ~MasterPlaylist() override;

    // `checked` runs on the GUI thread with why the address is refused, or an empty text.
    void check(const QByteArray &url, const QByteArray &referer, std::function<void(QString)> checked);
    void drop();
    // The variants of the master that last passed, matched with `listed`; none when it had none
    // or they do not match (logged).
    std::optional<Found> match(const Listed &listed) const;

private:
    void onFinished(QNetworkReply *reply, const std::function<void(QString)> &checked);
    void onFirstBytes(QNetworkReply *reply, const std::function<void(QString)> &checked);
    void end(QNetworkReply *reply);

    QPointer<QNetworkReply> m_reply;
    bool m_playlist = false; // the answer on its way began as a playlist
    QByteArray m_master;     // the playlist that last passed whole
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// What an item's address must answer for the player to get it: libmpv fetches and keeps every
// variant of a master playlist, and fetches again without end a variant that is the playlist
// itself. A playlist passes whole, within maxBytes and maxVariants, with no variant naming it;
// anything that is no playlist (a video file) passes as it is, the player's to read.
class PlaylistGate
{
public:
    PlaylistGate() = delete;

    static constexpr qint64 maxBytes = 256 * 1024;
    static constexpr int maxVariants = 64;

    // The answer's first bytes open a playlist (#EXTM3U, after a byte order mark or blanks).
    static bool isPlaylist(const QByteArray &head);
    // Why an answer from `address` that begins with `head` (all of it when `whole`) is refused;
    // empty when it passes.
    static QString refusal(const QByteArray &head, bool whole, const QUrl &address);
};

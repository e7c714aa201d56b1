// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlaylistGate.h"

#include <QUrl>

using namespace Qt::StringLiterals;

// Judges the first bytes of an answer: anything without the playlist opening passes at once, and a
// playlist must be complete, short enough in variants and free of itself. refusal() asks
// isPlaylist() first, then walks the lines, pairing each variant tag with the address that follows
// it.
bool PlaylistGate::isPlaylist(const QByteArray &head)
{
    QByteArray start = head.first(std::min<qsizetype>(head.size(), 64));
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    return start.trimmed().startsWith("#EXTM3U");
}

QString PlaylistGate::refusal(const QByteArray &head, bool whole, const QUrl &address)
{
    if (!isPlaylist(head))
        return {};
    if (!whole)
        return u"not whole in time, or over %1 bytes"_s.arg(maxBytes);
    const QUrl self = address.adjusted(QUrl::RemoveFragment);
    int variants = 0;
    bool awaitingUri = false;
    for (const QByteArray &raw : head.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("#EXT-X-STREAM-INF:")) {
            if (++variants > maxVariants)
                return u"over %1 variants"_s.arg(maxVariants);
            // Blank lines and other tags may stand between the variant's tag and its address.
            awaitingUri = true;
        } else if (awaitingUri && !line.isEmpty() && !line.startsWith('#')) {
            awaitingUri = false;
            // For a playlist at /a/live.m3u8, the line "live.m3u8#x" resolves to the same address
            // once fragments are dropped.
            if (address.resolved(QUrl(QString::fromUtf8(line))).adjusted(QUrl::RemoveFragment) == self)
                return u"a variant is the playlist itself"_s;
        }
    }
    return {};
}

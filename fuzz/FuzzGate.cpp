// SPDX-License-Identifier: GPL-3.0-or-later
// The gate an item's answer passes before the player gets it. Besides "no crash, no sanitizer
// report": what is no playlist always passes, a playlist not whole never does, and a playlist is
// refused for its variants only when it has more stream lines than allowed.

#include "Check.h"
#include "PlaylistGate.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray head(reinterpret_cast<const char *>(data), qsizetype(size));
    const QUrl address(u"https://media.example.fr/live/master.m3u8?n=abc"_s);
    const bool playlist = PlaylistGate::isPlaylist(head);
    const QString whole = PlaylistGate::refusal(head, true, address);
    const QString cut = PlaylistGate::refusal(head, false, address);
    require(playlist || (whole.isEmpty() && cut.isEmpty()), "what is no playlist passes", whole + cut);
    require(!playlist || !cut.isEmpty(), "a playlist not whole is refused");
    require(!whole.startsWith(u"over") || head.count("#EXT-X-STREAM-INF:") > PlaylistGate::maxVariants,
            "refused for its variants only past the bound", whole);
    return 0;
}

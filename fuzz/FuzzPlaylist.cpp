// SPDX-License-Identifier: GPL-3.0-or-later
// The master playlist that the "Auto" quality reads from the media host. Besides "no crash, no
// sanitizer report": a variant has a positive bitrate and a height of 0 or more, there are no more
// variants than stream lines, a text that does not begin with #EXTM3U has none, and the variant
// chosen for any throughput is one of the list.

#include "AdaptiveQuality.h"
#include "Check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray master(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<AdaptiveQuality::Variant> variants = AdaptiveQuality::variantsOf(master);
    require(variants.size() <= master.count("#EXT-X-STREAM-INF:"), "no more variants than stream lines");
    require(variants.isEmpty() || master.trimmed().startsWith("#EXTM3U"), "only a master playlist has variants");
    for (const AdaptiveQuality::Variant &v : std::as_const(variants))
        require(v.bitsPerSecond > 0 && v.height >= 0, "a variant's bitrate and height");
    std::sort(variants.begin(), variants.end(),
              [](const auto &a, const auto &b) { return a.bitsPerSecond < b.bitsPerSecond; });
    for (const double line : {0.0, 1e3, 1e6, 1e9, 1e18}) {
        const int chosen = AdaptiveQuality::fitting(variants, line);
        require(variants.isEmpty() ? chosen == 0 : chosen >= 0 && chosen < variants.size(), "a variant of the list");
    }
    return 0;
}

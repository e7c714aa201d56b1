// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadOptions.h"

#include "AutoVariant.h"
#include "Site.h"

#include <cmath>

namespace {
constexpr double seekThreshold = 5.0; // a start at or before it plays from where the media starts
} // namespace

LoadOptions::List LoadOptions::of(const QString &referer, const QString &cookiesFile, double startAt, qint64 backBytes)
{
    List options{
        {"referrer", referer.toUtf8()},
        {"user-agent", Site::userAgent().toUtf8()}, // has commas: never a header field
        {"http-header-fields", "X-VL-App: " + Site::appId().toUtf8()},
        {"cookies-file", cookiesFile.toUtf8()},
    };
    if (std::isfinite(startAt) && startAt > seekThreshold)
        options.append({"start", QByteArray::number(startAt, 'f', 3)});
    if (backBytes >= 0) {
        options.append({"demuxer-max-back-bytes", QByteArray::number(backBytes)});
        // Else libmpv lends the back buffer what the forward one leaves unused, up to its 150 MB more.
        options.append(std::pair<QByteArray, QByteArray>{"demuxer-donate-buffer", "no"});
    }
    // Opening a master playlist reads every variant to learn its streams: half a second of each is
    // enough, and keeps a slow line's start short.
    options.append({"hls-bitrate", AutoVariant::startBitrate()});
    options.append(std::pair<QByteArray, QByteArray>{"demuxer-lavf-analyzeduration", "0.5"});
    // A track set while an item plays ("Auto"'s switch of variant) stays the player's choice, and
    // the next item would start on it whatever the line carries: each item chooses afresh.
    options.append(std::pair<QByteArray, QByteArray>{"vid", "auto"});
    options.append(std::pair<QByteArray, QByteArray>{"aid", "auto"});
    return options;
}

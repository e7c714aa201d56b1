// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tasks.h"
#include "VastAd.h"

#include <QCoroTask>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Turns an ad tag URL into one playable ad: fetches the VAST document, follows up to five
// wrappers, picks one ad and one MP4 file, and gathers the reporting addresses along the chain.
// Elements are found with regular expressions over the text, not with an XML parser, so that
// the sloppy documents ad servers send still read. Nothing is kept between calls.
class Vast
{
public:
    // What reading one document says: the chain is done, or continues at `next` (absent: a
    // wrapper that names no next document).
    struct Step
    {
        bool done = true;
        std::optional<QString> next;
    };

    static constexpr int maxWrappers = 5;
    // A real ad names a handful of addresses of each kind (impressions, errors, clicks, each
    // tracking event): past these bounds they are dropped, so that a document cannot make the
    // program send thousands of pings.
    static constexpr qsizetype maxAddressesPerDocument = 10;
    static constexpr qsizetype maxAddressesPerChain = 30;
    static constexpr qsizetype maxTrackingEvents = 32;

    Vast() = delete;

    // The whole chain; absent when no playable ad comes out of it. Error addresses are pinged
    // with 301, 302 (more than five wrappers), 303 or 403 as the chain fails. A stopped token ends
    // it at once, without pings.
    static QCoro::Task<std::optional<VastAd>> load(QString tag, bool preferShort, Tasks::Token token = {});
    // One GET through the ad servers' client: the body whatever the HTTP status; absent when the
    // address is not http(s) or the transfer fails.
    static QCoro::Task<std::optional<QByteArray>> get(QString url, Tasks::Token token = {});

    // Reads one document into `ad` (which gathers the whole chain, within the bounds above).
    static Step parse(const QString &text, VastAd &ad, bool preferShort);
    // The text of the chosen Ad element: the first usable one, or with preferShort the shortest.
    static std::optional<QString> pick(const QString &text, bool preferShort);
    // The MP4 file of the ad whose width is closest to 1280; empty when none has an http or https
    // URL naming a host.
    static QString bestMedia(const QString &ad);
    // Every MediaFile element, whole.
    static QStringList files(const QString &text);
    // The cleaned, non-empty contents of every element with that name.
    static QStringList all(const QString &text, const QString &name);
    // Every match in order, each as its groups (0: the whole match; "" for a group that did not
    // take part). An invalid pattern matches nothing.
    static QList<QStringList> matches(const QRegularExpression &pattern, const QString &text);

    // CDATA unwrapped, trimmed, the five XML entities decoded.
    static QString clean(const QString &text);
    // "hh:mm:ss" or "hh:mm:ss.fff" in seconds; absent when it does not read.
    static std::optional<double> hms(const std::optional<QString> &text);
    // The ad-server macros replaced: cache busters, [TIMESTAMP], and [ERRORCODE] when a code is given.
    static QString macro(QString url, const std::optional<QString> &code = std::nullopt);
    // One background GET per address, macros replaced; returns at once.
    static void ping(const std::optional<QStringList> &urls, const std::optional<QString> &code = std::nullopt);
};

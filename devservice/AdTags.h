// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class DevService;

// VAST ad tags for the client's ad breaks, under "/vast/": inline ads of 5, 15 and 30 s with MP4
// files in three widths beside WebM and VPAID files, wrapper chains of any depth, ads with nothing
// playable, an empty document, a document of several ads, an unreadable one. Every impression,
// tracking, click and error address points at "/vast/ping", which the service records like any
// request, so tests can count what the client reported.
//
//   /vast/inline?d=5|15|30&skip=hms|pct  one inline ad ("i5", "i15", "i30"); skip offset 00:00:05.000 or 25%
//   /vast/wrapper?depth=N&to=KIND       N wrappers ("wN" … "w1"), then /vast/KIND
//   /vast/pod                           ads of 30, 15 and 15 s ("p30", "p15", "p15b")
//   /vast/vpaid, /vast/webm             an inline ad with only VPAID or only WebM files
//   /vast/relative                      an inline ad whose only MP4 has a relative URL
//   /vast/empty                         <VAST version="3.0"/>
//   /vast/binary                        bytes that are not UTF-8
//   /vast/ping?ev=EVENT&ad=ID…          a 1×1 GIF
class AdTags
{
public:
    enum class Media { Mp4Widths, VpaidOnly, WebmOnly, RelativeUrl };

    static void addRoutes(DevService &service);

    // The documents, with their addresses on `origin` ("http://127.0.0.1:PORT").
    static QString inlineDocument(const QString &origin, const QString &id, int seconds, const QString &skipOffset = {},
                                  Media media = Media::Mp4Widths);
    static QString wrapperDocument(const QString &origin, const QString &id, const QString &next);
    static QString podDocument(const QString &origin);

private:
    static QString ad(const QString &origin, const QString &id, int seconds, const QString &skipOffset, Media media,
                      bool millis = false);
};

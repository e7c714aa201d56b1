// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LiveLoop.h"
#include "Reply.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class DevService;
struct RecordedRequest;

// The media the web service streams, made from test patterns by the build (devservice/CMakeLists.txt):
//
//   /sys/stream.php?n=NONCE      fresh addresses of the live stream, as JSON: {"ok":true, "nonce",
//                                "url" (high), "url_mid" (medium), "url_eco" (low), "master"}; for a
//                                free member (LiveState) "url" and "url_eco" both low, no "url_mid"
//   /sys/hls_master.php?n=NONCE  the master playlist of the three qualities (BANDWIDTH, RESOLUTION)
//   /live/480/index.m3u8         low (854x480), medium /live/hd_mid/…, high /live/hd/… (1280x720):
//                                endless live playlists of 2-second segments "seg.ts?s=N", N growing
//                                with the time since the service started; each lists the last
//                                "window" segments (6 unless POST /_dev/live sets it)
//   /media/ads/ad15_640.mp4      ads of 5, 15 and 30 s, 640, 1280 or 1920 wide (ad30_1920.mp4…)
//   /media/vod/replay20.mp4      replays of 20, 60 and 150 s (replay60.mp4, replay150.mp4)
//
// Everything but the ads answers 403 unless the request carries a live session cookie (VLSESS), a
// Referer, a User-Agent containing "VelmoraApp/" and an X-VL-App header, as the service demands of
// the program's player; stream.php, an API call, answers 401 "login" without a session. The live
// stream (master, playlists, segments) answers 403 too unless the Referer is exactly ORIGIN/live.php,
// as the live page sends it, and the playlists unless their address is signed ("n=" not empty; the
// nonce itself is not checked). MP4 files answer byte ranges (206).
//
// POST /_dev/media makes the media host misbehave while the service answers: {"fault":"dead"} drops
// every connection unanswered, {"fault":"stall"} leaves every request unanswered for 10 minutes,
// {"rate":N} lets N bytes a second through, all answers together as on one slow line (0: no cap),
// {"fault":"none"} heals. The ads, which come from ad servers, are left alone. A reset of the
// service heals too.
class Media
{
public:
    // Answers those paths on the service, from the media folder the build made.
    static void addRoutes(DevService &service);

    Media(DevService &service, const QString &folder);

private:
    Reply stream(const RecordedRequest &request) const;
    Reply master(const RecordedRequest &request);
    Reply playlist(const RecordedRequest &request, const QString &quality);
    Reply segment(const RecordedRequest &request, const QString &quality);
    Reply mp4(const RecordedRequest &request, const QString &file, bool open);

    Reply fault(const RecordedRequest &request);
    void serve(const QString &path, std::function<Reply(const RecordedRequest &)> handler);

    bool admitted(const RecordedRequest &request) const;
    bool fromLivePage(const RecordedRequest &request) const;
    bool entitled(const QString &quality) const;
    const LiveLoop *loop(const QString &quality, QString *error);
    qint64 liveEdge(const LiveLoop &loop) const;

    DevService &m_service;
    QString m_folder;
    QElapsedTimer m_sinceStart;
    QHash<QString, LiveLoop> m_loops;   // quality -> its segments, read on first use
    QHash<QString, QByteArray> m_files; // MP4 path -> bytes, read on first use
    QStringList m_paths;                // what the host serves, that faults reach
};

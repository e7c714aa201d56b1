// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A player with no picture and no sound against the development service, for a signed-in VIP.

#include "ServiceFixture.h"
#include "Site.h"
#include "Video.h"

#include <QCoroTask>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace VideoTesting {
inline const QString replay = u"/media/vod/replay20.mp4"_s;
inline const QString ad = u"/media/ads/ad15_640.mp4"_s;
inline constexpr int playMs = 20'000; // time allowed for a report that playback brings

// What a Video reported through its C++ callbacks.
struct Reports
{
    QList<double> ticks;
    int ends = 0;
    int fails = 0;

    void listen(Video &video)
    {
        video.onTick = [this](double s) { ticks.append(s); };
        video.onEnd = [this] { ++ends; };
        video.onFail = [this] { ++fails; };
    }
};
} // namespace VideoTesting

class VideoFixture : public ServiceFixture
{
protected:
    QByteArray session;

    // Before each test: a fresh service and a signed-in VIP, whom the service lets play every quality.
    void signInVip()
    {
        // A player of the test before may still be taking its last segments on a slow line.
        freshStart();
        session = Site::cookies().value(0).value();
        QVERIFY(!session.isEmpty());
        QVERIFY(QCoro::waitFor(Site::api(u"/_dev/live"_s, "{\"premium\":true}", u"application/json"_s)).ok());
    }

    QString url(const QString &path) const { return t->origin() + path; }
    // What the live page sends, and what the service demands of the live stream's media.
    QString referer() const { return t->origin() + u"/live.php"; }

    QStringList cookieFiles() const
    {
        return QDir(t->profile()).entryList({u"play-cookies-*.txt"_s}, QDir::Files); // not their locks
    }

    // Plays `path` on a fresh player; false when no tick comes.
    bool playUntilTick(Video &video, VideoTesting::Reports &reports, const QString &path, double startAt = 0)
    {
        reports.listen(video);
        video.play(url(path), referer(), startAt);
        return QTest::qWaitFor([&reports] { return !reports.ticks.isEmpty(); }, VideoTesting::playMs);
    }

    // Everything the player had to say about earlier items comes before the first tick of a
    // later one: this waits until nothing more can come.
    bool settle(Video &video, VideoTesting::Reports &reports)
    {
        const qsizetype before = reports.ticks.size();
        video.play(url(VideoTesting::replay), referer(), 0);
        return QTest::qWaitFor([&] { return reports.ticks.size() > before; }, VideoTesting::playMs);
    }
};

// SPDX-License-Identifier: GPL-3.0-or-later
// What a player reports as it plays: ticks of media time, pauses, starts, ends and failures,
// stalls, only the latest item, nothing after a stop or its end; "Auto" on a slow line.

#include "VideoFixture.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace VideoTesting;

class VideoTest : public VideoFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startService(); }
    void init() { signInVip(); }

    void ticksFollowMediaTime()
    {
        Video video(Video::Output::Null);
        Reports reports;
        // Set up before the play, so that it counts from the same first tick as the callback.
        QSignalSpy ticks(&video, &Video::tick);
        QVERIFY(playUntilTick(video, reports, replay));
        QTRY_VERIFY_WITH_TIMEOUT(reports.ticks.size() >= 6, playMs);
        QVERIFY2(reports.ticks.front() < 0.5, qPrintable(QString::number(reports.ticks.front())));
        for (qsizetype i = 1; i < reports.ticks.size(); ++i) {
            // Steps are measured in media time, not by the clock. Ticks at 1.0 and 1.5 pass with a
            // step of 0.5; a skipped tick, from 1.0 to 2.0, fails, and so does the same tick sent
            // twice.
            const double step = reports.ticks[i] - reports.ticks[i - 1];
            QVERIFY2(step > 0.2 && step < 0.8,
                     qPrintable(u"tick %1 after %2"_s.arg(reports.ticks[i]).arg(reports.ticks[i - 1])));
        }
        QCOMPARE(ticks.size(), reports.ticks.size()); // the signal says the same
        QCOMPARE(ticks.last().value(0).toDouble(), reports.ticks.last());
        // The position may have moved on since the last tick, but must not lag behind it.
        QVERIFY(video.position() >= reports.ticks.last());
        // The duration may become known later than the first ticks, so the range is tried again
        // until it holds.
        QTRY_COMPARE(video.duration() > 19 && video.duration() < 21, true);
    }

    // Held, players wait for release to open libmpv, and a play asked meanwhile plays once they
    // are released; one that went before release leaves nothing behind.
    void heldPlayersStartOnRelease()
    {
        // A player made just before the hold plays meanwhile: by its second tick, one made with it
        // and not held would have been ready well before.
        Video witness(Video::Output::Null);
        auto release = qScopeGuard([] { Video::releasePlayers(); });
        Video::holdPlayers();
        Video video(Video::Output::Null);
        auto gone = std::make_unique<Video>(Video::Output::Null);
        QSignalSpy ready(&video, &Video::playerReady);
        Reports reports;
        reports.listen(video);
        video.play(url(replay), referer(), 0);
        Reports witnessed;
        QVERIFY(playUntilTick(witness, witnessed, replay));
        QTRY_VERIFY_WITH_TIMEOUT(witnessed.ticks.size() >= 2, playMs);
        QCOMPARE(ready.size(), 0);
        QVERIFY(reports.ticks.isEmpty());
        gone.reset();
        release.dismiss();
        Video::releasePlayers();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, playMs);
        QTRY_VERIFY_WITH_TIMEOUT(!reports.ticks.isEmpty(), playMs);
        QCOMPARE(reports.fails, 0);
    }

    // What a live item keeps behind the picture stays within its bound in bytes: libmpv does not
    // lend it the forward buffer's unused room.
    void theBackBufferKeepsToItsBound()
    {
        Video video(Video::Output::Null);
        video.backBytes = 150'000; // about 6 s of the 480p stream
        Reports reports;
        QVERIFY(playUntilTick(video, reports, u"/live/480/index.m3u8?n=abc"_s));
        const double from = video.position();
        QTRY_VERIFY_WITH_TIMEOUT(video.position() >= from + 20, 2 * playMs);
        QVERIFY2(video.seekStart() >= video.position() - 10,
                 qPrintable(u"at %1, kept from %2"_s.arg(video.position()).arg(video.seekStart())));
        QCOMPARE(reports.fails, 0);
    }

    void pausingStopsTheTicks()
    {
        Video video(Video::Output::Null);
        Reports reports;
        QVERIFY(playUntilTick(video, reports, replay));
        video.togglePause();
        // Pausing takes effect later than the call, so the test waits for the player to confirm
        // it.
        QTRY_VERIFY(video.paused());
        // A second player shows that time goes on meanwhile.
        Video other(Video::Output::Null);
        Reports otherReports;
        QVERIFY(playUntilTick(other, otherReports, replay));
        // Counted after the second player has started, by when ticks already under way at the
        // pause have been delivered.
        const qsizetype paused = reports.ticks.size();
        const double at = video.position();
        QTRY_VERIFY_WITH_TIMEOUT(otherReports.ticks.size() >= 5, playMs);
        QCOMPARE(reports.ticks.size(), paused);
        // Not just the reports but the position itself must stand still during the pause.
        QCOMPARE(video.position(), at);
        video.togglePause();
        QTRY_VERIFY_WITH_TIMEOUT(reports.ticks.size() > paused, playMs);
        QVERIFY(!video.paused());

        video.setVolume(40);
        // Like the pause, the new volume is read back with a wait rather than straight after the
        // call.
        QTRY_COMPARE(video.volume(), 40.0);
        video.seek(15);
        QTRY_VERIFY_WITH_TIMEOUT(reports.ticks.last() >= 15, playMs);
    }

    // Each row gives the start asked for and the range, low included and high excluded, in which
    // the first tick must fall. The limit of 5 seconds itself still counts as the beginning.
    void startAtThreshold_data()
    {
        QTest::addColumn<double>("startAt");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("5.0 plays from the start") << 5.0 << 0.0 << 0.5;
        // Just above the limit: a player that ignored the start would tick below 0.5 first and
        // fall under the low bound of 5.0.
        QTest::newRow("5.01 starts there") << 5.01 << 5.0 << 5.5;
        // The low bound sits a hundredth under the start asked for, to allow for rounding in the
        // reported time.
        QTest::newRow("12.3") << 12.3 << 12.29 << 12.8;
        QTest::newRow("negative") << -3.0 << 0.0 << 0.5;
        // NaN compares false with any number and infinity lies above any limit, so a plain
        // comparison with 5 would treat them differently; both must play from the beginning.
        QTest::newRow("not a number") << qQNaN() << 0.0 << 0.5;
        QTest::newRow("infinite") << qInf() << 0.0 << 0.5;
    }
    void startAtThreshold()
    {
        QFETCH(double, startAt);
        QFETCH(double, low);
        QFETCH(double, high);
        Video video(Video::Output::Null);
        Reports reports;
        QVERIFY(playUntilTick(video, reports, replay, startAt));
        const double first = reports.ticks.front();
        QVERIFY2(first >= low && first < high, qPrintable(QString::number(first)));
    }

    void theEndOfAFile()
    {
        Video video(Video::Output::Null);
        Reports reports;
        QSignalSpy ended(&video, &Video::ended);
        // Starting at 12.5 leaves just the last seconds of the ad to play before its end.
        QVERIFY(playUntilTick(video, reports, ad, 12.5));
        QTRY_COMPARE_WITH_TIMEOUT(reports.ends, 1, playMs);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(reports.fails, 0);
        QVERIFY(reports.ticks.last() > 14);
        // A later item ticks here, so a second report of the same end would have arrived by now.
        QVERIFY(settle(video, reports));
        QCOMPARE(reports.ends, 1);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<Scripted>>("script");
        const QByteArray mp4 = [] {
            QFile f(QStringLiteral(VELMORA_MEDIA_DIR "/vod/replay20.mp4"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QTest::newRow("missing file") << u"/media/vod/none.mp4"_s << QList<Scripted>();
        QTest::newRow("refused playlist")
            << u"/live/480/index.m3u8?n=abc"_s << QList<Scripted>{Scripted::with(Reply::error(403, u"forbidden"_s))};
        QTest::newRow("server error") << replay << QList<Scripted>(4, Scripted::with(Reply::html(u"oops"_s, 500)));
        QTest::newRow("connection dropped") << replay << QList<Scripted>(4, Scripted::drop());
        // The whole header, half the pictures: the file ends early, which reads as an end of file.
        QTest::newRow("cut short") << replay
                                   << QList<Scripted>(
                                          4, Scripted::with(Reply::bytes(mp4.left(mp4.size() / 6), "video/mp4")));
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QList<Scripted>, script);
        // The script is filed under the bare path: for "/live/480/index.m3u8?n=abc" the query has
        // to be cut off first.
        service().script(QUrl(path).path(), script);
        Video video(Video::Output::Null);
        Reports reports;
        QSignalSpy failed(&video, &Video::failed);
        reports.listen(video);
        video.play(url(path), referer(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(reports.fails >= 1, playMs);
        // Signal and callback must report the same number of failures.
        QCOMPARE(failed.size(), reports.fails);
        // settle() plays the replay, the very path some rows script, so leftover answers would
        // spoil it.
        service().script(QUrl(path).path(), {});
        QVERIFY(settle(video, reports));
        QCOMPARE(reports.ends, 0);
        QVERIFY(reports.fails <= 2);
    }

    // A media server that stops answering: the item fails once its media time has stood still
    // for the stall limit, and the player says meanwhile that it waits for data.
    void aStalledDownloadFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("afterFirstPicture");
        QTest::newRow("file never answered") << replay << false;
        QTest::newRow("live stream goes silent") << u"/live/480/index.m3u8?n=abc"_s << true;
    }
    void aStalledDownloadFails()
    {
        QFETCH(QString, path);
        QFETCH(bool, afterFirstPicture);
        // Tells the service to stop sending media, and says whether it accepted the order.
        const auto stall = [] {
            return QCoro::waitFor(Site::api(u"/_dev/media"_s, "{\"fault\":\"stall\"}", u"application/json"_s)).ok();
        };
        // A file that is never answered needs the stall before play(); the live stream must first
        // show a picture, so its stall comes after a tick.
        if (!afterFirstPicture)
            QVERIFY(stall());
        Video video(Video::Output::Null);
        // Three seconds, well within playMs, so that the failure arrives while the test still
        // waits for it.
        video.stallMs = 3'000;
        Reports reports;
        QSignalSpy waiting(&video, &Video::waitingChanged);
        reports.listen(video);
        video.play(url(path), referer(), 0);
        if (afterFirstPicture) {
            QTRY_VERIFY_WITH_TIMEOUT(!reports.ticks.isEmpty(), playMs);
            QVERIFY(!video.waiting());
            QVERIFY(stall());
        }
        // Waiting has to be seen before the failure, since the failure ends it again, as checked
        // below.
        QTRY_VERIFY_WITH_TIMEOUT(video.waiting(), playMs);
        QTRY_COMPARE_WITH_TIMEOUT(reports.fails, 1, playMs);
        QVERIFY(!video.waiting());
        QCOMPARE(reports.ends, 0);
    }

    void onlyTheLatestItemReports_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("secondStart");
        QTest::addColumn<int>("ends");
        QTest::addColumn<int>("fails");
        QTest::newRow("a failing item, then one that ends") << u"/media/vod/none.mp4"_s << ad << 13.0 << 1 << 0;
        QTest::newRow("an ending item, then one that fails") << ad << u"/media/vod/none.mp4"_s << 0.0 << 0 << 1;
        // With equal addresses, reports can be told apart only by the play they belong to, not by
        // the file's name.
        QTest::newRow("twice the same file") << ad << ad << 13.0 << 1 << 0;
    }
    void onlyTheLatestItemReports()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, secondStart);
        QFETCH(int, ends);
        QFETCH(int, fails);
        Video video(Video::Output::Null);
        Reports reports;
        reports.listen(video);
        // The second play follows before any event is handled. The ad starts at 13, close to its
        // end, so if it were not replaced its own end would soon be counted.
        video.play(url(first), referer(), 13);
        video.play(url(second), referer(), secondStart);
        QTRY_VERIFY_WITH_TIMEOUT(reports.ends + reports.fails > 0, playMs);
        // Gives a late report of the first item time to arrive before the counts are compared.
        QVERIFY(settle(video, reports));
        QCOMPARE(reports.ends, ends);
        QCOMPARE(reports.fails, fails);
    }

    void nothingAfterStop()
    {
        Video video(Video::Output::Null);
        Reports reports;
        // Starts less than a second before the ad's end, so a stop without effect would soon show
        // as an end.
        QVERIFY(playUntilTick(video, reports, ad, 14.2));
        video.stop();
        QCOMPARE(video.position(), 0.0);
        const qsizetype ticks = reports.ticks.size();
        Video other(Video::Output::Null);
        Reports otherReports;
        QVERIFY(playUntilTick(other, otherReports, replay));
        // The second player's ticks measure the time: four of them span longer than the ad had
        // left.
        QTRY_VERIFY_WITH_TIMEOUT(otherReports.ticks.size() >= 4, playMs);
        QCOMPARE(reports.ticks.size(), ticks);
        QCOMPARE(reports.ends, 0);
        QCOMPARE(reports.fails, 0);
    }

    void destroyedWhileLoading_data()
    {
        QTest::addColumn<bool>("waitForRequest");
        // The Video goes straight after play(), before the event loop has run once.
        QTest::newRow("before the player exists") << false;
        QTest::newRow("while the file loads") << true;
    }
    void destroyedWhileLoading()
    {
        QFETCH(bool, waitForRequest);
        service().script(replay, {Scripted::delay(300)});
        Reports reports;
        auto video = std::make_unique<Video>(Video::Output::Null);
        reports.listen(*video);
        video->play(url(replay), referer(), 0);
        if (waitForRequest)
            QTRY_COMPARE_WITH_TIMEOUT(service().requests(replay).size(), 1, playMs);
        video.reset();
        QVERIFY(cookieFiles().isEmpty());
        // Long enough for the late answer and all it would have brought.
        Video other(Video::Output::Null);
        Reports otherReports;
        // Plays the ad because the delayed answer is scripted for the replay's path and must not
        // hold up this player.
        QVERIFY(playUntilTick(other, otherReports, ad));
        QTRY_VERIFY_WITH_TIMEOUT(otherReports.ticks.size() >= 3, playMs);
        QVERIFY(reports.ticks.isEmpty());
        QCOMPARE(reports.ends + reports.fails, 0);
    }

    void aCallbackMayDestroyItsVideo()
    {
        // A bare pointer, since the callback deletes the object and an owner here would delete it
        // a second time.
        auto *video = new Video(Video::Output::Null);
        bool destroyed = false;
        connect(video, &QObject::destroyed, this, [&destroyed] { destroyed = true; });
        // Deleting the Video also destroys the callback that is running, so the player must touch
        // nothing of its own once onTick returns.
        video->onTick = [video](double) { delete video; };
        video->play(url(replay), referer(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(destroyed, playMs);
    }

    // A line of 35 kB/s (280 kbit/s) carries the 480p variant (200 kbit/s) but not the 720p one (475):
    // "Auto" steps down to 480p in place, without loading the item again, and plays on; a pinned
    // 720p stream stays 720p and waits for data instead.
    void autoStepsDownOnASlowLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("variant");
        QTest::newRow("Auto") << u"/sys/hls_master.php?n=abc"_s << u"480p"_s;
        QTest::newRow("720p pinned") << u"/live/hd/index.m3u8?n=abc"_s << QString();
    }
    void autoStepsDownOnASlowLine()
    {
        QFETCH(QString, path);
        QFETCH(QString, variant);
        constexpr int lineMs = 120'000; // the slow line's start alone takes seconds
        const QString low = u"/live/480/seg.ts"_s, master = u"/sys/hls_master.php"_s;
        QVERIFY(QCoro::waitFor(Site::api(u"/_dev/media"_s, "{\"rate\":35000}", u"application/json"_s)).ok());
        Video video(Video::Output::Null);
        video.stallMs = lineMs; // waiting is what this line does to 720p; the item must not fail of it
        QSignalSpy variants(&video, &Video::variantChanged);
        Reports reports;
        reports.listen(video);
        video.play(url(path), referer(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!reports.ticks.isEmpty(), lineMs);
        // An empty variant marks the pinned row: it must come to wait, report no variant and never
        // ask for a 480p segment.
        if (variant.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(video.waiting(), lineMs);
            QVERIFY(variants.isEmpty());
            QVERIFY(service().requests(low).isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(video.variant(), variant, lineMs);
        // The player's own loads of the master, not the program's reading of its bitrates, which
        // may still be on its way when the variant is first shown (a start on 480p that a low
        // line remembered from an earlier item).
        const auto playerMasters = [&] {
            // ffmpeg's HTTP client adds Icy-MetaData to its requests by itself, which sets the
            // player's loads apart from the program's own.
            const QList<RecordedRequest> all = service().requests(master);
            return std::count_if(all.begin(), all.end(),
                                 [](const RecordedRequest &r) { return !r.header("Icy-MetaData").isEmpty(); });
        };
        // Counted once 480p is showing, so the comparison below covers the playback that follows
        // the switch.
        const qsizetype masters = playerMasters();
        const qsizetype lows = service().requests(low).size();
        const qsizetype ticks = reports.ticks.size();
        // Both must hold: with 10 ticks so far it takes 18, and at least one more 480p segment, to
        // show that playback goes on from newly loaded data.
        QTRY_VERIFY_WITH_TIMEOUT(reports.ticks.size() >= ticks + 8 && service().requests(low).size() > lows, lineMs);
        QCOMPARE(playerMasters(), masters); // switched in place: nothing loaded again
        QCOMPARE(video.variant(), variant);
        QCOMPARE(reports.fails + reports.ends, 0);
    }
};

// Runs the tests under a QCoreApplication: they need an event loop but no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(VideoTest)
#include "VideoTest.moc"

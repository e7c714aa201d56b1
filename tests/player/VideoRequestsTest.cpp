// SPDX-License-Identifier: GPL-3.0-or-later
// What a player asks of the media hosts, and what it refuses to ask: the headers and cookies of
// its requests, the cookie copy of each play, masters past their bounds, addresses it cannot play.

#include "PlaylistGate.h"
#include "Profile.h"
#include "VideoFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace VideoTesting;

// Plays items on a real Video with the Null output against the fixture's local service, then
// judges the player by three traces: the requests the service recorded, the reports and signals it
// gave, and the cookie files left in the profile. Tests share the service, the cookie jar behind
// Site and the profile folder, so one that scripts a standing reply or moves the profile puts it
// back through a scope guard. Where a refusal must be immediate, the count is compared right after
// play() with no waiting; elsewhere the QTRY macros run the event loop until playMs.
class VideoRequestsTest : public VideoFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startService(); }
    // Qt Test calls this before each test function and each data row, so a test may clear the jar
    // or sign in again without upsetting the next one.
    void init() { signInVip(); }

    void headersAndCookieOnEveryRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("mustAsk"); // paths of requests the item must have made
        QTest::newRow("master playlist") << u"/sys/hls_master.php?n=abc"_s
                                         << QStringList{u"/sys/hls_master.php"_s, u"/live/hd/index.m3u8"_s,
                                                        u"/live/hd/seg.ts"_s};
        QTest::newRow("variant playlist")
            << u"/live/480/index.m3u8?n=abc"_s << QStringList{u"/live/480/index.m3u8"_s, u"/live/480/seg.ts"_s};
        QTest::newRow("replay file") << replay << QStringList{replay};
    }
    void headersAndCookieOnEveryRequest()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, mustAsk);
        Video video(Video::Output::Null);
        Reports reports;
        QVERIFY(playUntilTick(video, reports, path));
        QTRY_VERIFY_WITH_TIMEOUT(reports.ticks.size() >= 3, playMs);
        video.stop();
        // Guards the loop below from passing on too little: without it, a play that never got as
        // far as its segments would still satisfy the header checks.
        for (const QString &asked : mustAsk)
            QVERIFY2(!service().requests(asked).isEmpty(), qPrintable(asked));
        // Takes the whole log rather than the paths in mustAsk, so a request the row did not
        // foresee is held to the same headers.
        const QList<RecordedRequest> all = service().requests();
        for (const RecordedRequest &r : all) {
            const QByteArray what = (r.path + u'?' + r.query).toUtf8();
            QVERIFY2(r.header("Referer") == referer().toUtf8(), what);
            QVERIFY2(r.header("User-Agent") == Site::userAgent().toUtf8(), what);
            QVERIFY2(r.header("X-VL-App") == Site::appId().toUtf8(), what);
            QVERIFY2(r.cookie("VLSESS") == session, what);
        }
        QCOMPARE(reports.fails, 0);
    }

    void cookiesStayWithTheirHost()
    {
        // The session cookie belongs to 127.0.0.1 alone; the same service reached as "localhost"
        // is another host, as an ad server or a CDN would be.
        Video video(Video::Output::Null);
        Reports reports;
        // Keeps the port of the service's origin and changes only the host name, so the same
        // service answers under a name the cookie was not set for.
        const QString localhost = u"http://localhost:"_s + QString::number(QUrl(t->origin()).port());
        reports.listen(video);
        video.play(localhost + ad, referer(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!reports.ticks.isEmpty(), playMs);
        const QList<RecordedRequest> asked = service().requests(ad);
        QVERIFY(!asked.isEmpty());
        for (const RecordedRequest &r : asked) {
            // Shows that the requests really went out under the other name; otherwise the missing
            // cookie would prove nothing about hosts.
            QVERIFY(r.header("Host").startsWith("localhost:"));
            QCOMPARE(r.header("Cookie"), QByteArray());
            QCOMPARE(r.header("User-Agent"), Site::userAgent().toUtf8());
        }
        QVERIFY(cookieFiles().isEmpty()); // nothing of the member's was even written down
    }

    void cookiesAreThoseOfThePlay()
    {
        // A live playlist is asked again every segment: enough requests to see which cookies each carries.
        const QString live = u"/live/480/index.m3u8"_s;
        Video video(Video::Output::Null);
        Reports reports;
        QVERIFY(playUntilTick(video, reports, live + u"?n=abc"));
        t->signIn(); // a new session cookie replaces the old one in the jar
        const QByteArray later = Site::cookies().value(0).value();
        // If both sign-ins gave the same value, the comparisons below could not tell the old
        // cookie from the new one.
        QVERIFY(later != session);
        // Counted after the second sign-in, so the growth awaited next is at least one request
        // made while the jar already held the new cookie.
        const qsizetype asked = service().requests(live).size();
        QTRY_VERIFY_WITH_TIMEOUT(service().requests(live).size() > asked, playMs);
        for (const RecordedRequest &r : service().requests(live))
            QCOMPARE(r.cookie("VLSESS"), session);

        Video next(Video::Output::Null);
        Reports nextReports;
        // Empties the log so that the first replay request found below belongs to the second
        // player, whose play began after the new sign-in.
        service().clearRequests();
        QVERIFY(playUntilTick(next, nextReports, replay));
        QCOMPARE(service().requests(replay).value(0).cookie("VLSESS"), later);
    }

    void aRefusedMediaRequestFailsThePlay()
    {
        // Without the session, the service refuses the live stream: the check the test above relies on.
        Site::clearCookies();
        Video video(Video::Output::Null);
        Reports reports;
        reports.listen(video);
        video.play(url(u"/live/480/index.m3u8?n=abc"_s), referer(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(reports.fails, 1, playMs);
        QCOMPARE(service().requests(u"/live/480/index.m3u8"_s).value(0).cookie("VLSESS"), QByteArray());
    }

    void cookieFilesArePrivateAndLastOnePlay()
    {
        // Held by pointer so that the test can destroy the player midway and look at the profile
        // afterwards.
        auto video = std::make_unique<Video>(Video::Output::Null);
        Reports reports;
        QVERIFY(playUntilTick(*video, reports, replay));
        const QStringList first = cookieFiles();
        QCOMPARE(first.size(), 1);
        QFile file(QDir(t->profile()).filePath(first.front()));
        // Masks out reading and writing by the owner, which Qt reports under both the Owner and
        // User flags. Mode 0600 leaves nothing; 0640 would leave ReadGroup and fail.
        QCOMPARE(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The tab before the name and the line feed after the value make this a match of the whole
        // name and whole value, not of a part of either.
        QVERIFY(file.readAll().contains(QByteArray("\tVLSESS\t" + session + '\n')));

        video->play(url(replay), referer(), 0);
        const QStringList second = cookieFiles();
        QCOMPARE(second.size(), 1);
        // A count of one could also mean the old file was kept; the differing name shows that the
        // second play wrote its own and removed the first.
        QVERIFY(second != first);
        video->stop();
        QVERIFY(cookieFiles().isEmpty());
        // Plays once more after the stop so that there is a file for the destructor to remove.
        video->play(url(replay), referer(), 0);
        QCOMPARE(cookieFiles().size(), 1);
        video.reset();
        QVERIFY(cookieFiles().isEmpty());
    }

    // Masters past their bounds never reach the player: the item fails at once, the master fetched
    // once, by the program alone.
    void boundedMasters_data()
    {
        QTest::addColumn<QByteArray>("master");
        const auto variants = [](int count, const QByteArray &uri) {
            QByteArray text = "#EXTM3U\n";
            for (int i = 0; i < count; ++i)
                text += "#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(200'000 + i) + ",RESOLUTION=854x480\n" + uri
                    + '\n';
            return text;
        };
        const QByteArray variant = "/live/480/index.m3u8?n=abc";
        // Only two variants, so the count is within bounds; the padding alone is maxBytes long,
        // which puts the whole text over the limit. A line starting with # is a comment in a
        // playlist, so size is the sole reason to refuse.
        QTest::newRow("over 256 kB") << variants(2, variant) + QByteArray(PlaylistGate::maxBytes, '#') + '\n';
        QTest::newRow("65 variants") << variants(PlaylistGate::maxVariants + 1, variant);
        // Relative to /live/master.m3u8, this resolves to the very address being played.
        QTest::newRow("naming itself") << variants(1, "master.m3u8?n=abc");
        // The fragment is not part of what a client sends to a server, so this too asks for the
        // same master, though the two addresses differ as text.
        QTest::newRow("naming itself, absolute") << variants(1, "/live/master.m3u8?n=abc#again");
    }
    void boundedMasters()
    {
        QFETCH(QByteArray, master);
        const QString path = u"/live/master.m3u8"_s;
        service().standing(path, Scripted::with(Reply::bytes(master, "application/vnd.apple.mpegurl")));
        const auto back = qScopeGuard([&] { service().standing(path, std::nullopt); });
        Video video(Video::Output::Null);
        Reports reports;
        reports.listen(video);
        video.play(url(path + u"?n=abc"_s), referer(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(reports.fails >= 1, playMs);
        // The wait above accepts one or more, so this comparison catches an item that reports its
        // failure twice.
        QCOMPARE(reports.fails, 1);
        QCOMPARE(service().requests(path).size(), 1);
        QVERIFY(!video.waiting());
    }

    // A profile where the player's cookie copy cannot be made: the item fails at once, saying
    // why, rather than being refused by the service without the member's cookies.
    void aProfileThatCannotHoldTheCookiesSaysSo_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("not writable") << false
                                      << u"Impossible d'écrire dans le profil : vérifie ses droits, puis réessaie."_s;
        QTest::newRow("full") << true << u"Plus de place pour le profil : libère de l'espace disque, puis réessaie."_s;
    }
    void aProfileThatCannotHoldTheCookiesSaysSo()
    {
        QFETCH(bool, full);
        QFETCH(QString, sentence);
        QTemporaryDir dir;
        const QString profile = dir.filePath(u"profile"_s);
        if (full) {
            // A file system of 64 KiB, filled up.
            QVERIFY(QDir().mkpath(profile));
            // Any result but 0 skips the row, including the negative ones QProcess gives when
            // mount cannot be started. The profile has not been switched yet, so there is nothing
            // to restore.
            if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, profile}) != 0)
                QSKIP("mounting a small file system needs root");
            QFile fill(profile + u"/fill"_s);
            QVERIFY(fill.open(QIODevice::WriteOnly));
            // flush() pushes each block past QFile's own buffer, where a write would seem to
            // succeed on a full disk. At 4096 bytes a time, at most 16 blocks fit in 64 KiB before
            // the loop ends.
            while (fill.write(QByteArray(4096, 'x')) > 0 && fill.flush()) { }
        } else {
            // A plain file stands where the folder should be, which stops even root, whom
            // permission bits would not.
            QFile notAFolder(profile);
            QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        }
        // Declared after the temporary folder and before the player, so it runs once the player is
        // gone and while the mount point still exists. The profile moves away before the unmount.
        const auto back = qScopeGuard([&] {
            Profile::setFolder(t->profile());
            if (full)
                QProcess::execute(u"umount"_s, {profile});
        });
        Profile::setFolder(profile);
        Video video(Video::Output::Null);
        Reports reports;
        reports.listen(video);
        // Must come before play(), which logs the warning; Qt Test also fails the test if the
        // message never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot write the player's cookies in .*profile/"_s));
        video.play(url(replay), referer(), 0);
        QCOMPARE(reports.fails, 1);
        QCOMPARE(video.failure(), sentence);
        // The same player must recover once the profile is usable again, and its failure sentence
        // must be cleared.
        Profile::setFolder(t->profile());
        QVERIFY(playUntilTick(video, reports, replay));
        QCOMPARE(video.failure(), QString());
    }

    void anUnplayableAddressFailsAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("referer");
        QTest::newRow("words") << u"not a url"_s << referer();
        QTest::newRow("empty") << QString() << referer();
        QTest::newRow("relative") << u"/media/vod/replay20.mp4"_s << referer();
        QTest::newRow("no host") << u"http:///media/x.mp4"_s << referer();
        // 99999 is above 65535, the highest port there is.
        QTest::newRow("bad port") << u"http://127.0.0.1:99999/x.mp4"_s << referer();
        QTest::newRow("ftp") << u"ftp://127.0.0.1/x.mp4"_s << referer();
        QTest::newRow("mpv's own protocol") << u"av://lavfi:testsrc"_s << referer();
        QTest::newRow("space in host") << u"http://exa mple.fr/x.mp4"_s << referer();
        // The address is well formed here, so the referer is the only ground for refusal: its line
        // break would otherwise start a second header.
        QTest::newRow("header in the referer") << u"http://127.0.0.1/x.mp4"_s << u"https://a.fr/\r\nCookie: x=1"_s;
    }
    void anUnplayableAddressFailsAtOnce()
    {
        QFETCH(QString, address);
        QFETCH(QString, referer);
        Video video(Video::Output::Null);
        Reports reports;
        // A good item is already playing, so the test can also show that a refused address leaves
        // it untouched.
        QVERIFY(playUntilTick(video, reports, replay));
        const QList<RecordedRequest> before = service().requests();
        QSignalSpy failed(&video, &Video::failed);
        video.play(address, referer, 0);
        QCOMPARE(reports.fails, 1);
        QCOMPARE(failed.size(), 1);
        // The current item plays on.
        const double at = reports.ticks.last();
        QTRY_VERIFY_WITH_TIMEOUT(reports.ticks.last() > at + 1, playMs);
        QCOMPARE(reports.fails, 1);
        // The refused play must not remove the cookie copy that the current item still uses.
        QVERIFY(!cookieFiles().isEmpty());
        // Skips the requests logged before the refused play; any newer ones may only be the
        // current item's own.
        for (const RecordedRequest &r : service().requests().mid(before.size()))
            QCOMPARE(r.path, replay);
    }
};

// Runs on a QCoreApplication, without a display, which suffices because these players open no
// window.
QTEST_GUILESS_MAIN(VideoRequestsTest)
#include "VideoRequestsTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs the player as a child process and reads its progress from stdout: "tick S" lines while it
// plays, then "end" or "fail". `velmora` waits for a run and splits its output into a `Run`, and
// `ticks` turns the progress lines into seconds. The `api` mode signs the shared profile in before
// the first test, and the player takes its cookies from there. One test starts the program without
// waiting for it, because it has to stop it halfway.
struct Run
{
    int exit = -1;
    QByteArrayList lines; // stdout
    QByteArray err;
};

const QString replay = u"/media/vod/replay20.mp4"_s;

} // namespace

// Nothing resets the service between tests, so the session lasts for the whole class and recorded
// requests pile up unless a test clears them.
class PlayCommandTest : public ServiceFixture
{
    Q_OBJECT
    QTemporaryDir profile;

    // Runs `velmora NAME args` with the test service and profile.
    Run velmora(const QString &name, const QStringList &args)
    {
        const ProgramRun run = TestService::runProgram(
            QStringList{name, u"--origin"_s, t->origin(), u"--profile"_s, profile.path()} + args, 60'000);
        QByteArrayList lines = run.out.split('\n');
        // Splitting leaves an empty piece after the last line break, and one for an empty output;
        // without this, `lines.isEmpty()` could never hold.
        lines.removeAll(QByteArray());
        return {run.exit, lines, run.err};
    }

    // The seconds of the "tick S" lines, in order; false when another line comes between them.
    static bool ticks(const QByteArrayList &lines, QList<double> *seconds)
    {
        // The seconds read before a foreign line stay in the list even when the answer is false.
        for (const QByteArray &line : lines) {
            if (!line.startsWith("tick "))
                return false;
            // Skips the five characters of "tick ", so "tick 13.5" gives 13.5.
            seconds->append(line.mid(5).toDouble());
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startService();
        const Run signIn = velmora(u"api"_s, {u"/_dev/signin"_s});
        QVERIFY2(signIn.exit == 0, signIn.err);
    }

    // A player stopped by a signal leaves its copy of the session behind; the next start on the
    // profile removes it.
    void aCopyLeftBySigtermIsRemovedAtTheNextStart()
    {
        QProcess play;
        TestService::startProgram(play,
                                  {u"play"_s, u"--origin"_s, t->origin(), u"--profile"_s, profile.path(),
                                   t->origin() + replay, u"--seconds"_s, u"60"_s});
        // Reads the folder again at each call, so the same check serves before the signal, after
        // it and after the next start.
        const auto copies = [this] { return QDir(profile.path()).entryList({u"play-cookies-*.txt"_s}, QDir::Files); };
        QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 30'000);
        // On Unix this sends SIGTERM. The copy must still be there afterwards, or the next start
        // would have nothing to prove.
        play.terminate();
        QVERIFY(play.waitForFinished(30'000));
        QCOMPARE(copies().size(), 1);
        // The start that clears the copy is one of `api`: the clean-up isn't tied to the player.
        QCOMPARE(velmora(u"api"_s, {u"/api/v1/me.php"_s}).exit, 0);
        QCOMPARE(copies(), QStringList());
    }

    void ticksForTheGivenSeconds()
    {
        const Run r =
            velmora(u"play"_s, {t->origin() + replay, u"--seconds"_s, u"1.6"_s, u"--referer"_s, u"https://a.fr/r"_s});
        QCOMPARE(r.exit, 0);
        QList<double> seconds;
        QVERIFY2(ticks(r.lines, &seconds), r.lines.join(' '));
        // The run is timed on a real clock, so the count of ticks is held to a range and not to
        // one number.
        QVERIFY2(seconds.size() >= 2 && seconds.size() <= 5, r.lines.join(' '));
        QVERIFY(std::is_sorted(seconds.begin(), seconds.end()));
        const RecordedRequest asked = service().requests(replay).last();
        QCOMPARE(asked.header("Referer"), "https://a.fr/r");
        QVERIFY(!asked.cookie("VLSESS").isEmpty()); // the member's cookies of the profile
    }

    void endsAtTheEnd()
    {
        const Run r = velmora(u"play"_s, {t->origin() + u"/media/ads/ad15_640.mp4", u"--start"_s, u"13.5"_s});
        QCOMPARE(r.exit, 0);
        QCOMPARE(r.lines.last(), "end");
        QList<double> seconds;
        // The last line is taken off first, since `ticks` answers false on "end".
        QVERIFY2(ticks(r.lines.mid(0, r.lines.size() - 1), &seconds), r.lines.join(' '));
        // The first tick may fall up to a tenth of a second before the 13.5 asked for.
        QVERIFY(!seconds.isEmpty() && seconds.front() >= 13.4);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("missing file") << u"/media/vod/none.mp4"_s;
        QTest::newRow("not an address") << u"not a url"_s;
    }
    void failures()
    {
        QFETCH(QString, address);
        // A leading slash marks a path on the service; anything else goes to the player as it
        // stands.
        const QString url = address.startsWith(u'/') ? t->origin() + address : address;
        const Run r = velmora(u"play"_s, {url});
        QCOMPARE(r.exit, 1);
        // The status is the same as for a usage error; the "fail" line on stdout is what tells
        // them apart.
        QCOMPARE(r.lines, QByteArrayList{"fail"});
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no address") << QStringList();
        QTest::newRow("two addresses") << QStringList{u"http://a.fr/1.mp4"_s, u"http://a.fr/2.mp4"_s};
        QTest::newRow("start not a number") << QStringList{u"http://a.fr/1.mp4"_s, u"--start"_s, u"soon"_s};
        QTest::newRow("negative start") << QStringList{u"http://a.fr/1.mp4"_s, u"--start"_s, u"-1"_s};
        QTest::newRow("zero seconds") << QStringList{u"http://a.fr/1.mp4"_s, u"--seconds"_s, u"0"_s};
        // "inf" converts to a number without error and is above zero, so it needs a refusal of its
        // own.
        QTest::newRow("infinite seconds") << QStringList{u"http://a.fr/1.mp4"_s, u"--seconds"_s, u"inf"_s};
        QTest::newRow("unknown option") << QStringList{u"http://a.fr/1.mp4"_s, u"--loop"_s};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        // Drops the sign-in and the earlier runs' requests, which would fail the last check.
        service().clearRequests();
        const Run r = velmora(u"play"_s, args);
        QCOMPARE(r.exit, 1);
        QVERIFY(r.lines.isEmpty());
        QVERIFY(r.err.startsWith("velmora play: "));
        QVERIFY(service().requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PlayCommandTest)
#include "PlayCommandTest.moc"

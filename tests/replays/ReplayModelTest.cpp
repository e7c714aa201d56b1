// SPDX-License-Identifier: GPL-3.0-or-later
// One viewing of a replay: the access steps, the countdown, refusals, failing media and ad breaks.
// ReplayResumeTest holds the watched time and the stored positions.

#include "ReplayFixture.h"

using namespace ReplayTesting;
using Phase = ReplayModel::Phase;

// Drives a real ReplayModel against the development service and checks the way from entitlement
// through the start request, pre-roll, countdown and claim to opening the media, then reconnection
// and mid-roll breaks. A test steers the service's state first, since the model asks for it once
// started, then waits for the opening phase to end and compares phase, sentence or recorded
// requests. Countdown and reopening delays run on the hand-stepped clock, so they pass when a test
// calls advance, while network answers and media playback need the event loop and real time. The
// service is shared by the whole test case, with a fresh start before each test.
class ReplayModelTest : public ReplayFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepare(); }
    void init() { fresh(); }

    void shortcutsSkipTheAccessSteps_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("vid");
        QTest::addColumn<bool>("isRecording");
        QTest::addColumn<QString>("meta");
        // Two ways past the access steps: premium membership, which also gives HD, and a
        // recording, which needs no premium but plays in 480p. Neither shows a count of free
        // replays.
        QTest::newRow("VIP") << QByteArray(R"({"premium":true})") << ready << false << u"HD"_s;
        QTest::newRow("recording") << QByteArray("{}") << recording << true << u"480p"_s;
    }
    // The model must go from the entitlement answer directly to the open request. The recorded
    // requests prove it: nothing reaches the access address, and the open request carries the bare
    // identifier.
    void shortcutsSkipTheAccessSteps()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, vid);
        QFETCH(bool, isRecording);
        QFETCH(QString, meta);
        steer(state);
        auto m = started(vid, isRecording);
        mustPlay(*m);
        QCOMPARE(asked(accessPath), 0); // no start, no claim, no pre-roll, no countdown
        QCOMPARE(m->meta(), meta);
        // The model's address is absolute, built on the service's origin; the recording has a file
        // of its own, replay60.mp4.
        QCOMPARE(m->src(), QString(t->origin() + u"/media/vod/" + (isRecording ? u"replay60.mp4" : u"replay150.mp4")));
        const RecordedRequest o = service().requests(openPath).first();
        QCOMPARE(o.query, QString(u"v=" + vid));
        QCOMPARE(o.header("Referer"), (t->origin() + u"/replays.php").toUtf8());
        // The entitlement request and the open request must both name the replays page as their
        // referer.
        QCOMPARE(service().requests(u"/api/v1/replays.php"_s).first().header("Referer"), o.header("Referer"));
        m->stop();
    }

    void countdownFromTheStartAnswer_data()
    {
        QTest::addColumn<double>("wait");
        QTest::addColumn<int>("first");
        QTest::newRow("30 s") << 30.0 << 30;
        // A fractional wait is cut to whole seconds before the countdown starts: 12.7 gives 12, so
        // the claim goes out after 12 s rather than 13.
        QTest::newRow("12.7 s waits 12") << 12.7 << 12;
    }
    // Steps the clock by half seconds up to the deadline and records the seconds shown. For a wait
    // of 30 that is 60 steps, and the claim may follow the last one.
    void countdownFromTheStartAnswer()
    {
        QFETCH(double, wait);
        QFETCH(int, first);
        // No ads here, so the viewing enters the countdown directly instead of stopping at the
        // pre-roll.
        steer("{\"ads\":null,\"wait\":" + QByteArray::number(wait) + "}");
        auto m = started(ready);
        QCOMPARE(m->phase(), Phase::Wait);
        QCOMPARE(service().requests(accessPath).first().body, QByteArray("a=start"));
        QList<qint64> seen{m->left()};
        for (int half = 0; half < 2 * first; ++half) {
            // Checked before the step, so the last check is made half a second ahead of the
            // deadline; the one request counted is the start.
            QCOMPARE(asked(accessPath), 1); // no claim before the deadline
            advance(500);
            seen.append(m->left());
        }
        // The seconds left are rounded up. From 30, the values at 0, 0.5, 1 and 1.5 s are 30, 30,
        // 29 and 29, so zero shows at the deadline and not before it.
        QCOMPARE(seen.mid(0, 4), (QList<qint64>{first, first, first - 1, first - 1}));
        QCOMPARE(seen.last(), 0);
        QTRY_COMPARE(m->phase(), Phase::Play);
        // The claim names its action in the query as well as in the body.
        QCOMPARE(service().requests(accessPath).last().query, u"a=claim"_s);
        QCOMPARE(service().requests(accessPath).last().body, QByteArray("a=claim"));
        m->stop();
    }

    // The deadline counts from the start answer, not from the end of the ads. A break longer than
    // the wait would therefore leave nothing to count down.
    void prerollComesBeforeTheCountdown()
    {
        steer(R"({"wait":30})");
        auto m = started(ready);
        QCOMPARE(m->phase(), Phase::Ads);
        QCOMPARE(m->adsCount(), 1);
        QVERIFY(!m->midRoll());
        advance(20000); // the break took 20 s: 10 s are left to wait
        m->adsDone();
        QCOMPARE(m->phase(), Phase::Wait);
        QCOMPARE(m->left(), 10);
        advance(10000);
        QTRY_COMPARE(m->phase(), Phase::Play);
        m->stop();
    }

    // A wait of zero removes the countdown but neither the pre-roll nor the claim, which still has
    // to be sent before the media opens.
    void grantedAccessPlaysAtOnce()
    {
        steer(R"({"wait":0})");
        auto m = started(ready);
        QCOMPARE(m->phase(), Phase::Ads); // the pre-roll still comes
        m->adsDone();
        QTRY_COMPARE(m->phase(), Phase::Play);
        QCOMPARE(service().requests(accessPath).last().query, u"a=claim"_s);
        m->stop();
    }

    void refusalsBecomeSentences_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("vid");
        QTest::addColumn<QString>("sentence");
        // Each known code is refused at two places: by the start request of a free viewing, and by
        // the open request of a premium one, which never sends a start. Both must give the same
        // sentence, and a code added to the table is covered without a new row.
        for (auto it = ReplayModel::errors().begin(); it != ReplayModel::errors().end(); ++it) {
            QTest::addRow("start %s", qPrintable(it.key()))
                << QByteArray("{\"ads\":null,\"wait\":0,\"refuse\":{\"start\":\"" + it.key().toUtf8() + "\"}}") << ready
                << it.value();
            QTest::addRow("open %s", qPrintable(it.key()))
                << QByteArray("{\"premium\":true,\"refuse\":{\"open\":\"" + it.key().toUtf8() + "\"}}") << ready
                << it.value();
        }
        const QString fallback = ReplayModel::defaultSentence();
        QTest::newRow("unknown code") << QByteArray(R"({"premium":true,"refuse":{"open":"nope"}})") << ready
                                      << fallback;
        // A refusal of the entitlement request itself gives the default sentence, even though
        // daily_limit has one of its own in the table.
        QTest::newRow("entitlement refused, its code unread")
            << QByteArray(R"({"refuse":{"peek":"daily_limit"}})") << ready << fallback;
        // An answer that is accepted but has an empty address counts as a failure, with the
        // sentence for too many devices.
        QTest::newRow("empty src") << QByteArray(R"({"premium":true,"src":""})") << ready
                                   << ReplayModel::errors().value(u"too_many_devices"_s);
        // No refusal is scripted here: an allowance of 0 is enough to end in the daily limit's
        // sentence.
        QTest::newRow("daily allowance spent")
            << QByteArray(R"({"left":0})") << ready << ReplayModel::errors().value(u"daily_limit"_s);
        QTest::newRow("gone") << QByteArray(R"({"premium":true})") << gone
                              << ReplayModel::errors().value(u"unavailable"_s);
        QTest::newRow("in preparation") << QByteArray(R"({"premium":true})") << preparing
                                        << ReplayModel::errors().value(u"preparing"_s);
        QTest::newRow("not free yet") << QByteArray(R"({"ads":null,"wait":0})") << notFreeYet
                                      << ReplayModel::errors().value(u"not_public_yet"_s);
        QTest::newRow("unknown replay") << QByteArray(R"({"premium":true})") << u"nope"_s
                                        << ReplayModel::errors().value(u"unknown"_s);
    }
    void refusalsBecomeSentences()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, vid);
        QFETCH(QString, sentence);
        steer(state);
        auto m = started(vid);
        QTRY_COMPARE(m->phase(), Phase::Failed);
        QCOMPARE(m->error(), sentence);
    }

    void noAnswerIsTheDefaultSentence()
    {
        steer(R"({"premium":true})");
        // Both tries must be dropped, or the second would get the ordinary answer and the replay
        // would play.
        service().script(openPath, {Scripted::drop(), Scripted::drop()}); // Qt tries a dropped request twice
        auto m = started(ready);
        QTRY_COMPARE(m->phase(), Phase::Failed);
        QCOMPARE(m->error(), ReplayModel::defaultSentence());
    }

    void metaLine_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("meta");
        const QString left = u" · %1 replay(s) gratuit(s) restant(s) aujourd'hui"_s;
        // The allowance still includes the replay being opened, so the line shows one less: 3
        // becomes 2, and 1 becomes 0. A null allowance leaves the whole phrase out.
        QTest::newRow("hd, 2 left") << QByteArray(R"({"tier":"hd","left":3})") << QString(u"HD"_s + left.arg(2));
        // The tier is compared with its case: only the lower-case hd gives HD here, and the same
        // word in capitals falls to 480p.
        QTest::newRow("HD in capitals") << QByteArray(R"({"tier":"HD","left":3})") << QString(u"480p"_s + left.arg(2));
        QTest::newRow("none left") << QByteArray(R"({"tier":"sd","left":1})") << QString(u"480p"_s + left.arg(0));
        QTest::newRow("no allowance") << QByteArray(R"({"tier":"hd","left":null})") << u"HD"_s;
    }
    void metaLine()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, meta);
        steer(R"({"ads":null,"wait":0})");
        // Adds to the state set just before rather than replacing it: without the null ads the
        // viewing would stop at the pre-roll and never reach Play.
        steer(state);
        auto m = started(ready);
        QTRY_COMPARE(m->phase(), Phase::Play);
        QCOMPARE(m->meta(), meta);
        m->stop();
    }

    // The ampersand, equals sign and space must be percent-encoded, or the identifier would split
    // into a second parameter. The service knows no such replay, so the viewing fails, but the
    // request is recorded all the same.
    void identifierStaysOneQueryValue()
    {
        steer(R"({"premium":true})");
        auto m = started(u"a&b=c d"_s);
        QTRY_COMPARE(m->phase(), Phase::Failed);
        QCOMPARE(service().requests(openPath).first().query, u"v=a%26b%3Dc%20d"_s);
    }

    // A media that fails after playing a while opens again where it was, 5, 10 then 20 s later on
    // the program's clock; after that the viewing fails, the place reached kept.
    void failingMediaOpensAgainThenFails()
    {
        steer(R"({"premium":true})");
        // An opening takes two requests, a first look and then the load, so four halves serve the
        // first opening and one reopening. After them the standing 503 answers.
        service().script(shortMedia, QList<Scripted>(4, halfFile()));
        service().standing(shortMedia, Scripted::with(Reply::error(503, u"busy"_s)));
        auto m = started(shortOne);
        const auto opened = [&] { return service().requests(shortMedia).size(); };
        for (const qint64 delay : ReplayModel::reopenDelaysMs) {
            QTRY_VERIFY_WITH_TIMEOUT(m->reconnecting(), 20000);
            QCOMPARE(m->phase(), Phase::Play);
            const qsizetype before = opened();
            // Stops one millisecond short of the delay, 4999 ms for the first, to show that the
            // reopening is bound to the clock and not to real time.
            advance(delay - 1);
            QVERIFY(m->reconnecting()); // its sleep did not end: the media is not opened again yet
            QCOMPARE(opened(), before);
            advance(1);
            QTRY_VERIFY(opened() > before);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m->phase(), Phase::Failed, 20000);
        QCOMPARE(m->error(), ReplayModel::defaultSentence());
        QVERIFY(!m->reconnecting());
        // The half file plays past 5 s, the mark above which a position is stored.
        QVERIFY2(ResumeStore::position(shortOne) > 5, QByteArray::number(ResumeStore::position(shortOne)));
        QCOMPARE(asked(openPath), 1); // the same address each time: no new access
        // Takes the standing 503 away, so that the short file is served normally again.
        service().standing(shortMedia, std::nullopt);
    }

    void failingMediaHealsWhereItWas()
    {
        steer(R"({"premium":true})");
        service().script(shortMedia, QList<Scripted>(2, halfFile())); // the player's first look, then its load
        auto m = started(shortOne);
        QTRY_VERIFY_WITH_TIMEOUT(m->reconnecting(), 20000);
        // Read while the media is down, so that playing beyond it proves the reopening continued
        // from there and did not start over.
        const double reached = m->pos();
        advance(ReplayModel::reopenDelaysMs[0]);
        QTRY_VERIFY(!m->reconnecting());
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() > reached, 10000);
        QCOMPARE(m->phase(), Phase::Play);
        m->stop();
    }

    // A media that never plays fails at once: waiting to open it again only delays the sentence.
    void aMediaThatNeverPlaysFailsAtOnce_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::newRow("refused") << Scripted::with(Reply::error(503, u"busy"_s));
        QTest::newRow("dropped") << Scripted::drop();
    }
    void aMediaThatNeverPlaysFailsAtOnce()
    {
        QFETCH(Scripted, answer);
        steer(R"({"premium":true})");
        service().standing(shortMedia, answer);
        auto m = started(shortOne);
        // The clock is not advanced in this test, so a model waiting for a reopening would stay in
        // Play and this check would time out.
        QTRY_COMPARE_WITH_TIMEOUT(m->phase(), Phase::Failed, 10000);
        QCOMPARE(m->error(), ReplayModel::defaultSentence());
        QVERIFY(!m->reconnecting());
        service().standing(shortMedia, std::nullopt);
    }

    // The service counts episodes: one opened today opens again without a second free replay or a
    // second countdown.
    void episodeOpenedTodayStaysGranted()
    {
        steer(R"({"ads":null,"wait":30,"left":2})");
        auto first = started(ready);
        QCOMPARE(first->phase(), Phase::Wait);
        QCOMPARE(service().requests(accessPath).first().body, QByteArray("a=start"));
        advance(30000);
        QTRY_COMPARE(first->phase(), Phase::Play);
        QCOMPARE(first->meta(), u"480p · 1 replay(s) gratuit(s) restant(s) aujourd'hui"_s);
        first->stop();
        auto again = started(ready);
        QTRY_COMPARE(again->phase(), Phase::Play); // no countdown
        // The remaining count is still 1: a second charge would have brought it to 0.
        QCOMPARE(again->meta(), first->meta());
        again->stop();
    }

    void midRollAfterWatchedMinutes_data()
    {
        QTest::addColumn<double>("seek");
        QTest::newRow("watching") << 0.0;
        QTest::newRow("a seek of a minute does not bring it sooner") << 60.0;
    }
    // The break is due after 60 s of watched time, not at a media position. Even with the seek of
    // 60 s the ticks end near 120 s, inside the 150 s of the file.
    void midRollAfterWatchedMinutes()
    {
        QFETCH(double, seek);
        steer(R"({"premium":true,"ads":{"replay_mid_mins":1,"break_ads":2,"tags":["x"]}})");
        auto m = started(ready);
        mustPlay(*m);
        // Ticks of our own, without returning to the event loop meanwhile: the player's own are
        // held back until the break stops it.
        double t = m->pos();
        // Playback has already counted a little, so the number of ticks is derived from it: with
        // 0.3 s watched, 59.7 / 0.5 is 119.4, hence 120 ticks.
        const int expected = int(std::ceil((60 - m->watched()) / 0.5));
        int steps = 0;
        // The jump of 60 s is too large a step to count as watched; with a seek of 0 this tick
        // repeats the position and adds nothing.
        m->tick(t += seek);
        // The cap ends the loop if the break never comes.
        while (m->phase() == Phase::Play && steps < 1000) {
            m->tick(t += 0.5);
            ++steps;
        }
        QCOMPARE(m->phase(), Phase::Ads);
        QCOMPARE(m->adsCount(), 2);
        QVERIFY(m->midRoll());
        QCOMPARE(steps, expected);
        // The break resets the watched time, so the next one needs a full minute again.
        QCOMPARE(m->watched(), 0.0);
        QCOMPARE(ResumeStore::position(ready), t);
        m->adsDone();
        QCOMPARE(m->phase(), Phase::Play);
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() >= t - 0.5, 10000); // where it stopped
        m->stop();
    }

    // At any speed the watched time follows media time: at 2x the player's ticks come every
    // quarter second, each a step of half a second of media, all counted.
    void watchedFollowsMediaTimeAtEachSpeed_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("0.75x") << 0.75;
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }
    void watchedFollowsMediaTimeAtEachSpeed()
    {
        QFETCH(double, speed);
        steer(R"({"premium":true,"ads":null})");
        auto m = started(ready);
        mustPlay(*m);
        m->video()->setSpeed(speed);
        // Lets playback settle at the new speed before the measurement starts.
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() > 1, 10000);
        const double fromPos = m->pos(), fromWatched = m->watched();
        QElapsedTimer wall;
        wall.start();
        QTRY_VERIFY_WITH_TIMEOUT(m->pos() >= fromPos + 6, 15000);
        const double media = m->pos() - fromPos, seconds = wall.elapsed() / 1000.0;
        // The tolerance allows for one tick of half a second.
        QVERIFY2(std::abs(m->watched() - fromWatched - media) <= 0.51,
                 qPrintable(u"watched %1 of %2"_s.arg(m->watched() - fromWatched).arg(media)));
        // Shows that the speed really took effect: at 2x the measured rate must lie between 1.4
        // and 2.6.
        QVERIFY2(std::abs(media / seconds - speed) < 0.3 * speed,
                 qPrintable(u"%1 s in %2 s"_s.arg(media).arg(seconds)));
        m->stop();
    }

    void noMidRoll_data()
    {
        QTest::addColumn<QByteArray>("ads");
        QTest::newRow("0 minutes") << QByteArray(R"({"replay_mid_mins":0,"break_ads":1,"tags":["x"]})");
        QTest::newRow("no tags") << QByteArray(R"({"replay_mid_mins":1,"break_ads":1,"tags":[]})");
        // A number this large must not turn into a short or negative delay when converted.
        QTest::newRow("minutes beyond any range") << QByteArray(R"({"replay_mid_mins":1e300,"tags":["x"]})");
    }
    void noMidRoll()
    {
        QFETCH(QByteArray, ads);
        steer("{\"premium\":true,\"ads\":" + ads + "}");
        auto m = started(ready);
        QTRY_COMPARE(m->phase(), Phase::Play);
        // Goes to 199.5 s in steps small enough to count, well past the one minute that would
        // bring a break if it were allowed.
        for (double t = 0.5; t < 200; t += 0.5)
            m->tick(t);
        QCOMPARE(m->phase(), Phase::Play);
        m->stop();
    }

    // A pre-roll of three ads with no tags to fill it is skipped altogether.
    void prerollNeedsTags()
    {
        steer(R"({"wait":0,"ads":{"replay_preroll":3,"tags":[]}})");
        auto m = started(ready);
        QTRY_COMPARE(m->phase(), Phase::Play);
        m->stop();
    }

    // Once stopped, the model ignores the end of the ads, and passing the 30 s deadline sends
    // nothing more. The one access request is the start made before the stop.
    void nothingAfterStop()
    {
        steer(R"({"wait":30})");
        auto m = started(ready);
        QCOMPARE(m->phase(), Phase::Ads);
        m->stop();
        m->adsDone();
        QCOMPARE(m->phase(), Phase::Ads);
        advance(60000);
        // Lets replies still under way arrive, so that a late request would show in the counts
        // below.
        TestService::waitForReplies();
        QCOMPARE(asked(accessPath), 1);
        QCOMPARE(asked(openPath), 0);
    }

    // Here the stop comes during the countdown itself, whose pending sleep must not lead to a
    // claim when the clock passes the deadline.
    void countdownEndsWithTheScreen()
    {
        steer(R"({"wait":30})");
        auto m = started(ready);
        m->adsDone();
        QCOMPARE(m->phase(), Phase::Wait);
        m->stop();
        advance(60000);
        TestService::waitForReplies();
        QCOMPARE(asked(accessPath), 1); // no claim
        QCOMPARE(asked(openPath), 0);
    }
};

// Runs on a core application without a window system, which is enough because the video is set to
// null.
QTEST_GUILESS_MAIN(ReplayModelTest)
#include "ReplayModelTest.moc"

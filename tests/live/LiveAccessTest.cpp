// SPDX-License-Identifier: GPL-3.0-or-later
// The live model's access side: the state request and what it leads to (pre-roll, gate, queue,
// information screens), the member's choices, the failures and the retries, and what the screen
// reads of the state.

#include "Cells.h"
#include "LiveFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace LiveTesting;

// Drives a LiveModel against the development service and checks the phase, texts, rows and
// requests that come of it. A test first sets what the service will say, with steer() for its
// lasting state or script() for its next answers, and then starts a model, since the first request
// goes out at the start. The model's time moves by advance() and toNextWait(), but answers arrive
// in real time, so what depends on an answer is awaited with QTRY_ and what the clock alone
// decides is compared at once. Request counts are absolute and rely on init(), which Qt Test runs
// before every test function and data row.
class LiveAccessTest : public LiveFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first init(). The video variable is set there before any
    // LiveModel exists.
    void initTestCase() { prepare(); }
    void init() { freshStart(); }

    // A visit here is the life of one LiveModel: load() on the same object stays in Play, while
    // the second started() builds a new object, which shows the ads again from the same service
    // state.
    void preRollOncePerVisit()
    {
        // The pre-roll has 2 ads and a break has 1, so the count of 2 below also shows which of
        // the two numbers was used.
        steer("{\"ads\":{\"preroll\":2,\"tags\":[\"a\",\"b\"],\"break_mins\":10,\"break_ads\":1}}");
        auto m = started();
        QCOMPARE(m->phase(), LiveModel::Ads);
        QCOMPARE(m->adsCount(), 2);
        QVERIFY(!m->midRoll());
        // The test itself reports the end of the ads. Play follows at once, without a new answer,
        // so no waiting macro is needed.
        m->adsDone();
        QCOMPARE(m->phase(), LiveModel::Play);
        QCoro::waitFor(m->load());
        QCOMPARE(m->phase(), LiveModel::Play);        // the same visit skips the pre-roll
        QCOMPARE(started()->phase(), LiveModel::Ads); // a new visit shows it again
    }

    // A count of zero, an empty tag list and a null object are each enough alone to go straight to
    // Play.
    void noPreRoll_data()
    {
        QTest::addColumn<QByteArray>("ads");
        QTest::newRow("preroll 0") << QByteArray("{\"preroll\":0,\"tags\":[\"a\"]}");
        QTest::newRow("no tags") << QByteArray("{\"preroll\":2,\"tags\":[]}");
        QTest::newRow("no ads object") << QByteArray("null");
    }
    void noPreRoll()
    {
        QFETCH(QByteArray, ads);
        // The row is pasted in as it stands, so it has to be valid JSON: the last one gives
        // {"ads":null}.
        steer("{\"ads\":" + ads + '}');
        QCOMPARE(started()->phase(), LiveModel::Play);
    }

    void gateCountsDownThenGrantsAndReloads()
    {
        // With remaining at 0 the countdown starts from wait. In gateLastsItsRemainingSeconds
        // remaining is 20 and wins over the same wait of 45.
        steer("{\"state\":\"gate\",\"remaining\":0,\"wait\":45,\"ads\":null}");
        auto m = started();
        QCOMPARE(m->phase(), LiveModel::Gate);
        QList<int> seen{m->left()};
        // 90 steps of 500 ms make up the 45 s. The half steps show that left() rounds up: after 0,
        // 500, 1000 and 1500 ms there are 45, 44.5, 44 and 43.5 s to go, read as 45, 45, 44, 44.
        for (int step = 0; step < 90; ++step) {
            advance(500);
            seen.append(m->left());
        }
        QCOMPARE(seen.mid(0, 4), (QList<int>{45, 45, 44, 44}));
        QCOMPARE(seen.last(), 0);
        QTRY_COMPARE(asked(u"/sys/grant_wait.php"_s), 1);
        QTRY_COMPARE(m->phase(), LiveModel::Play); // the reload after the grant
        // Counts alone would not show the order, so positions are compared: the last state request
        // has to stand directly after the first grant, with nothing in between and no further
        // reload behind it.
        QStringList paths;
        for (const RecordedRequest &r : service().requests())
            paths.append(r.path);
        QCOMPARE(paths.lastIndexOf(live), paths.indexOf(u"/sys/grant_wait.php"_s) + 1);
        QCOMPARE(service().requests(u"/sys/grant_wait.php"_s).first().header("Referer"),
                 (t->origin() + u"/live.php").toUtf8());
    }

    void gateLastsItsRemainingSeconds()
    {
        steer("{\"state\":\"gate\",\"remaining\":20,\"wait\":45,\"ads\":null}");
        auto m = started();
        QCOMPARE(m->left(), 20);
        // One second short of the end nothing may have been granted; the twentieth second sends
        // the request.
        advance(19'000);
        QCOMPARE(m->left(), 1);
        QCOMPARE(asked(u"/sys/grant_wait.php"_s), 0);
        advance(1'000);
        QTRY_COMPARE(asked(u"/sys/grant_wait.php"_s), 1);
    }

    void queueReloadsEveryTenSeconds()
    {
        // The service moves the queue on by one for each state request: steered to 3, it answers
        // 2, then 1, then lets the member play.
        steer("{\"state\":\"queue\",\"position\":3,\"ads\":null}");
        auto m = started();
        QCOMPARE(m->phase(), LiveModel::Info);
        QCOMPARE(m->st()[u"position"].i(), 2);
        advance(9'999);
        QCOMPARE(asked(live), 1);
        advance(1);
        QTRY_COMPARE(m->st()[u"position"].i(), 1);
        advance(10'000);
        QTRY_COMPARE(m->phase(), LiveModel::Play); // the queue let the member in
        // Three more periods pass in Play without a fourth request, so the queue's reloading ended
        // with the queue.
        advance(30'000);
        QCOMPARE(asked(live), 3);
    }

    void channelAndAntennaChoices()
    {
        auto m = started();
        m->chooseAntenna(u"live24"_s); // the one served: nothing
        QCOMPARE(asked(live), 1);
        // Setting the property sends nothing by itself; the antenna choice that follows carries
        // it. The space and the accent show the encoding in the query: a space becomes %20, and î
        // becomes its two UTF-8 bytes, %C3%AE.
        m->setProperty("chan", u"ma chaîne"_s);
        m->chooseAntenna(u"a1"_s);
        QTRY_COMPARE(asked(live), 2);
        QCOMPARE(service().requests(live).last().query, u"p=ma%20cha%C3%AEne&sa=a1"_s);
        QCOMPARE(service().requests(live).last().header("Referer"), (t->origin() + u"/live.php").toUtf8());
        QTRY_VERIFY(!m->st().absent());
        m->chooseChannel(u"jardin"_s);
        QTRY_COMPARE(asked(live), 3);
        QCOMPARE(service().requests(live).last().query, u"p=jardin"_s); // the antenna goes back to default
        // The service counts a request before the client has handled its answer, so the new
        // program is awaited before the same channel is chosen again. That second choice sends
        // nothing and the count stays at 3.
        QTRY_COMPARE(m->st()[u"program"][u"key"].s(), u"jardin"_s);
        m->chooseChannel(u"jardin"_s);
        QCOMPARE(asked(live), 3);
    }

    // The message that comes with too_many_devices is shown as it is. Without one, that code has a
    // text of its own, while a 500 and a dropped connection share the text about the connection.
    void failureTexts_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("devices with message")
            << Scripted::with(Reply::error(429, u"too_many_devices"_s, u"Déjà 3 écrans."_s)) << u"Déjà 3 écrans."_s;
        QTest::newRow("devices without message") << Scripted::with(Reply::error(429, u"too_many_devices"_s))
                                                 << u"Trop d'appareils regardent sur ce compte."_s;
        QTest::newRow("other refusal") << Scripted::with(Reply::error(500, u"oops"_s))
                                       << u"Impossible de joindre le direct. Vérifie ta connexion."_s;
        QTest::newRow("no answer") << Scripted::drop() << u"Impossible de joindre le direct. Vérifie ta connexion."_s;
    }
    void failureTexts()
    {
        QFETCH(Scripted, answer);
        QFETCH(QString, error);
        // The failure is queued three times, so that up to two further requests would meet it as
        // well instead of the service's normal state.
        service().script(live, QList<Scripted>(3, answer));
        // started() returns on an error text as well as on a state, so a failed first request ends
        // its wait too.
        auto m = started();
        QCOMPARE(m->error(), error);
        QCOMPARE(m->phase(), LiveModel::Info);
        QVERIFY(m->st().absent());
    }

    // stop() does not throw the answer away: it still fills st(), but the phase stays at Loading
    // and no heartbeat starts.
    void stopDuringTheRequestKeepsOnlyTheAnswer()
    {
        service().script(live, {Scripted::delay(300)});
        // The model is made by hand because started() returns only after the first answer, too
        // late for a stop() in the middle of the request.
        LiveModel m;
        m.start();
        // stop() has to fall between the arrival of the request and its answer. The count proves
        // the arrival, and the 300 ms delay leaves room before the answer.
        QTRY_COMPARE(asked(live), 1);
        m.stop();
        QTRY_VERIFY(!m.st().absent());
        QCOMPARE(m.phase(), LiveModel::Loading);
        QCOMPARE(asked(u"/sys/viewers.php"_s), 0);
    }

    void aFailedAnswerAfterStopChangesNothing()
    {
        service().script(live, {Scripted::with(Reply::error(500, u"oops"_s), 300)});
        LiveModel m;
        // The spies are attached before start(), so they would also catch a change that was taken
        // back before the final comparisons.
        QSignalSpy errors(&m, &LiveModel::errorChanged), phases(&m, &LiveModel::phaseChanged);
        m.start();
        QTRY_COMPARE(asked(live), 1);
        m.stop();
        // Nothing visible is expected to change, so there is no condition to wait for. The 600 ms
        // outlast the 300 ms of the failed answer, which has therefore been handled by the time
        // the values are compared.
        settle(600);
        QCOMPARE(m.error(), QString());
        QCOMPARE(m.phase(), LiveModel::Loading);
        QCOMPARE(errors.size() + phases.size(), 0);
    }

    // Two reloads in flight (a second "Réessayer", a channel click during a reload): only the
    // newest answer acts, so there is one heartbeat loop, whatever order the answers come in.
    void onlyTheNewestStateAnswerActs()
    {
        // The free quota applies here so that playing sends free ticks beside the viewers
        // requests, and a second loop would show in both counts.
        steer("{\"ads\":null,\"free_quota\":{\"applies\":true,\"antenna\":\"live24\"}}");
        // The first answer comes last, and says something else.
        service().script(live,
                         {Scripted::with(Reply::bytes("{\"ok\":true,\"state\":\"off\"}", "application/json"), 400)});
        LiveModel m;
        m.start();
        QTRY_COMPARE(asked(live), 1);
        m.reload();
        QTRY_COMPARE(m.phase(), LiveModel::Play);
        // The delayed "off" answer comes after 400 ms, well within this wait, and must have left
        // phase and state alone.
        settle(800);
        QCOMPARE(m.phase(), LiveModel::Play);
        QCOMPARE(m.st()[u"state"].s(), u"play"_s);
        QTRY_COMPARE(asked(u"/sys/viewers.php"_s), 1);
        // One period of 30 s adds one beat to the first. Two loops would add two, and the settling
        // below gives such an extra beat time to be counted.
        advance(30'000);
        QTRY_COMPARE(asked(u"/sys/viewers.php"_s), 2);
        settle(300);
        QCOMPARE(asked(u"/sys/viewers.php"_s), 2);
        QCOMPARE(asked(u"/sys/live_free_tick.php"_s), 2);
        m.stop();
    }

    void theEndOfABreakDuringAReloadWaitsForItsAnswer()
    {
        steer("{\"ads\":{\"preroll\":1,\"tags\":[\"a\"],\"breaks_paused\":true}}");
        auto m = started();
        QCOMPARE(m->phase(), LiveModel::Ads);
        // The delay keeps the channel's answer away until adsDone() has been called.
        service().script(live, {Scripted::delay(300)});
        m->chooseChannel(u"jardin"_s);
        m->adsDone(); // the pre-roll ends while the channel's state is on its way
        QTRY_COMPARE(m->phase(), LiveModel::Play);
        // Playing could be started twice here, by the end of the ads and by the answer. One beat
        // now and one more after 30 s show that it started once.
        QTRY_COMPARE(asked(u"/sys/viewers.php"_s), 1);
        advance(30'000);
        QTRY_COMPARE(asked(u"/sys/viewers.php"_s), 2);
        settle(300);
        QCOMPARE(asked(u"/sys/viewers.php"_s), 2);
    }

    void aLostSessionAsksWhoIsSignedIn_data()
    {
        QTest::addColumn<QByteArray>("state"); // empty: the service forgot the session
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("session ended") << QByteArray() << true;
        QTest::newRow("refused with 401") << QByteArray("401") << true;
        QTest::newRow("unverified wall") << QByteArray("{\"state\":\"member_wall\",\"reason\":\"unverified\"}")
                                         << false;
        QTest::newRow("banned wall") << QByteArray("{\"state\":\"member_wall\",\"reason\":\"banned\"}") << false;
        QTest::newRow("playing") << QByteArray("{\"ads\":null}") << false;
    }
    void aLostSessionAsksWhoIsSignedIn()
    {
        QFETCH(QByteArray, state);
        QFETCH(bool, signedOut);
        // The row chooses the way: an empty text signs out at the service, "401" scripts a single
        // refusal, and anything else is steered as JSON.
        if (state.isEmpty())
            QVERIFY(QCoro::waitFor(Site::api(u"/_dev/signout"_s)).ok());
        else if (state == "401")
            service().script(live, {Scripted::with(Reply::error(401, u"login"_s))});
        else
            steer(state);
        LiveModel m;
        QSignalSpy spy(&m, &LiveModel::signedOut);
        m.start();
        // Either a state or an error ends the wait, as the rows end differently. The signal is
        // counted directly afterwards, so signedOut has to be emitted no later than that.
        QTRY_VERIFY(!m.st().absent() || !m.error().isEmpty());
        QCOMPARE(spy.size(), signedOut ? 1 : 0);
        m.stop();
    }

    // "Impossible de joindre le direct": asked again every 10 s, every 30 s after two minutes,
    // until the service answers; the stream then plays without a touch.
    void anUnreachableServiceIsAskedAgain()
    {
        steer("{\"ads\":null}");
        // Far more failures than the 15 requests made below, so the queue cannot run dry in the
        // middle of the measurement.
        service().script(live, QList<Scripted>(100, Scripted::with(Reply::html(u"en panne"_s, 502))));
        auto m = started();
        QCOMPARE(m->phase(), LiveModel::Info);
        QList<qint64> gaps;
        qint64 last = Clock::instance().nowMs();
        // started() made the first request, so the loop begins with the second and records 14
        // gaps: twelve of 10 s, which fill the two minutes, then two of 30 s.
        for (qsizetype n = 2; n <= 15; ++n) {
            toNextWait();
            QTRY_COMPARE(asked(live), n);
            // The clock stands still while a request travels, so the gaps can be compared to the
            // millisecond.
            gaps.append(Clock::instance().nowMs() - last);
            last = Clock::instance().nowMs();
        }
        QCOMPARE(gaps, QList<qint64>(12, 10'000) + QList<qint64>({30'000, 30'000}));
        // An empty script drops the failures still queued, and the next request gets the service's
        // own answer.
        service().script(live, {});
        toNextWait();
        QTRY_COMPARE(m->phase(), LiveModel::Play);
        QCOMPARE(m->error(), QString());
        m->stop();
    }

    // Only what a later try may heal is tried again by itself: no answer, or a failure inside the
    // service. A refusal waits for the member's "Réessayer".
    void whatIsAskedAgainByItself_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<bool>("again");
        QTest::newRow("no answer") << Scripted::drop() << true;
        QTest::newRow("service failure") << Scripted::with(Reply::html(u"en panne"_s, 503)) << true;
        QTest::newRow("refused") << Scripted::with(Reply::error(403, u"forbidden"_s)) << false;
        QTest::newRow("bad request") << Scripted::with(Reply::error(400, u"bad_request"_s)) << false;
        QTest::newRow("too many devices") << Scripted::with(Reply::error(429, u"too_many_devices"_s)) << false;
    }
    void whatIsAskedAgainByItself()
    {
        QFETCH(Scripted, answer);
        QFETCH(bool, again);
        steer("{\"ads\":null}");
        service().script(live, QList<Scripted>(3, answer));
        auto m = started();
        QCOMPARE(m->phase(), LiveModel::Info);
        // With the remaining failures dropped, one more request is enough to play, whether the
        // model or the member sends it; hence first + 1 at the end for both kinds of row.
        service().script(live, {});
        const qsizetype first = asked(live);
        if (again) {
            toNextWait();
            QTRY_VERIFY(asked(live) > first);
        } else {
            // Ten minutes go far beyond the retry pauses of 10 and 30 s. settle(0) then makes a
            // round trip of its own, so that a request set off by the step would have been
            // counted.
            advance(10 * 60'000);
            settle(0);
            QCOMPARE(asked(live), first);
            m->reload(); // "Réessayer"
        }
        QTRY_COMPARE(m->phase(), LiveModel::Play);
        QCOMPARE(asked(live), first + 1);
        m->stop();
    }

    // What the screen reads of the state: records read once, and lists that change only where the
    // state did, so that an equal answer makes no delegate again.
    void screenReadsTheState()
    {
        steer("{\"premium\":true,\"ads\":{\"preroll\":0,\"tags\":[\"a\",\"b\"],\"skip_sec\":5,\"vip_pitch\":\"Sans "
              "pub\"}}");
        LiveModel m;
        // The lists are taken before start() and used to the end, so the model has to keep these
        // same objects and change their rows in place.
        const QList<Rows *> lists{m.qualityRows(), m.channels(), m.antennas(), m.infoButtons()};
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        int moves = 0, resets = 0;
        for (Rows *rows : lists) {
            // The testers check the model's rules at every change and report a breach as a failure
            // of this test.
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                rows, QAbstractItemModelTester::FailureReportingMode::QtTest));
            // These two signals have the same signature and can share a loop; dataChanged and
            // modelReset differ and are connected separately.
            for (auto signal : {&Rows::rowsInserted, &Rows::rowsRemoved})
                connect(rows, signal, this, [&moves] { ++moves; });
            connect(rows, &Rows::dataChanged, this, [&moves] { ++moves; });
            connect(rows, &Rows::modelReset, this, [&resets] { ++resets; });
        }
        m.start();
        QTRY_COMPARE(m.phase(), LiveModel::Play);
        QCOMPARE(column(m.channels(), "key"), (QStringList{u"maison"_s, u"jardin"_s}));
        QCOMPARE(column(m.channels(), "title"), (QStringList{u"🏠 La Maison"_s, u"🌿 Le Jardin"_s}));
        QCOMPARE(column(m.antennas(), "key"), (QStringList{u"tf1"_s, u"live24"_s}));
        QCOMPARE(column(m.qualityRows(), "label"), (QStringList{u"Auto"_s, u"HD 1080p"_s, u"720p"_s, u"480p"_s}));
        QCOMPARE(column(m.qualityRows(), "url").first(), QString(t->origin() + u"/sys/hls_master.php?n=demo"));
        QCOMPARE(m.program().key, u"maison"_s);
        QCOMPARE(m.program().chat, m.st()[u"program"][u"chat"].s());
        QCOMPARE(m.antenna(), u"live24"_s);
        QCOMPARE(m.ads().tags, (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(m.ads().skipSec, 5);
        QCOMPARE(m.ads().pitch, u"Sans pub"_s);

        // The first filling was counted too, so the counter starts again: an equal answer and a
        // change of quality must not touch a single row.
        moves = 0;
        QCoro::waitFor(m.load());
        m.pick(u"720p"_s);
        QCOMPARE(moves, 0);

        steer("{\"refuse\":\"too_many_devices\"}");
        QCoro::waitFor(m.load());
        QCOMPARE(m.infoScreen().title, u"⚠️ Trop d'appareils regardent sur ce compte."_s);
        QCOMPARE(column(m.infoButtons(), "label"), QStringList{u"Réessayer"_s});
        QCOMPARE(column(m.infoButtons(), "command"), QStringList{u"reload"_s});

        moves = 0;
        // A single channel gives no channel rows at all, and sa_dual false empties the antennas.
        // The rows have to go by removal, which counts as moves, and never by a reset.
        steer("{\"refuse\":\"\",\"channels\":[{\"key\":\"maison\"}],\"sa_dual\":false}");
        QCoro::waitFor(m.load());
        QCOMPARE(m.channels()->count(), 0);
        QCOMPARE(m.antennas()->count(), 0);
        QVERIFY(moves > 0);
        QCOMPARE(resets, 0);
        m.stop();
    }
};

// Makes a QCoreApplication without a GUI. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(LiveAccessTest)
#include "LiveAccessTest.moc"

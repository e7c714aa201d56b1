// SPDX-License-Identifier: GPL-3.0-or-later
// The live model's playing side: the stream's qualities, the heartbeats and free seconds, the
// mid-roll breaks and the stream's recovery.

#include "Cells.h"
#include "LiveFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace LiveTesting;

// Follows a LiveModel once it plays: beats go out every 30 s and spend the free seconds, breaks
// interrupt them, and a failing stream gets fresh addresses through resign() until a new load of
// the state takes over. Two kinds of time meet here. Beats, breaks and pauses follow the stepped
// clock, whereas the player and the network run in real time, which is why some waits have long
// timeouts. Steering "ads" to null goes straight to Play, and switching the free quota off keeps
// spent seconds from ending a test early.
class LivePlayingTest : public LiveFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepare(); }
    void init() { freshStart(); }

    // The label is read from the address: hd gives "HD 1080p", 720 and _mid give "720p", 480 and
    // _low give "480p". Empty addresses are left out and a repeated one counts once. "Auto" is put
    // in front only when at least two entries remain, so the row with one address twice has a
    // single label.
    void qualities_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("three") << QByteArray(
            "{\"url\":\"h/720/a\",\"url_mid\":\"\",\"url_eco\":\"h/x_low/a\",\"nonce\":\"n 1\"}")
                               << QStringList{u"Auto"_s, u"720p"_s, u"480p"_s};
        QTest::newRow("all kinds") << QByteArray(
            "{\"url\":\"h/hd/a\",\"url_mid\":\"h/m_mid/a\",\"url_eco\":\"h/480/a\"}")
                                   << QStringList{u"Auto"_s, u"HD 1080p"_s, u"720p"_s, u"480p"_s};
        QTest::newRow("one address twice")
            << QByteArray("{\"url\":\"h/hd/a\",\"url_mid\":\"\",\"url_eco\":\"h/hd/a\"}") << QStringList{u"HD 1080p"_s};
        QTest::newRow("none") << QByteArray("{}") << QStringList();
    }
    void qualities()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, labels);
        steer("{\"ads\":null,\"stream\":" + stream + '}');
        auto m = started();
        QStringList seen;
        for (const LiveModel::Quality &q : m->qualities())
            seen.append(q.label);
        QCOMPARE(seen, labels);
        // A lone entry has no "Auto" before it. The master address carries the nonce
        // percent-encoded, so "n 1" becomes n%201, and a row without a nonce ends in a bare "n=".
        if (labels.size() > 1)
            QCOMPARE(m->qualities().front().url,
                     t->origin() + u"/sys/hls_master.php?n="
                         + QString(stream.contains("n 1") ? u"n%201"_s : QString()));
    }

    void selectionFallsBackToTheFirstEntry()
    {
        steer("{\"ads\":null,\"stream\":{\"url\":\"http://x/720/a\",\"url_mid\":\"http://x/y_mid/"
              "b\",\"url_eco\":\"http://x/480/c\"}}");
        auto m = started();
        m->pick(u"720p"_s); // two are labelled so: the first plays
        QCOMPARE(m->quality(), u"720p"_s);
        steer("{\"stream\":{\"url\":\"http://x/hd/a\",\"url_eco\":\"http://x/hd_b/c\"}}");
        // steer() changes the service alone, so the model still holds the old list and 480p can be
        // picked from it. The load then brings a list without that entry, and the member's choice
        // is kept all the same.
        m->pick(u"480p"_s);
        QCoro::waitFor(m->load());
        QCOMPARE(m->quality(), u"480p"_s);
        QCOMPARE(m->qualities().front().label, u"Auto"_s); // what plays now: no 480p any more
    }

    void heartbeatsSpendFreeSecondsThenReload()
    {
        // The beats spend 30 s at a time and in advance: the first goes out as playing starts and
        // leaves 45 - 30 = 15, the second, 30 s later, uses up the rest.
        steer("{\"ads\":null,\"free_seconds\":45}");
        auto m = started();
        QTRY_COMPARE(asked(u"/sys/live_free_tick.php"_s), 1);
        QCOMPARE(asked(u"/sys/viewers.php"_s), 1);
        QTRY_COMPARE(m->remaining(), 15);
        const RecordedRequest tick = service().requests(u"/sys/live_free_tick.php"_s).first();
        QCOMPARE(tick.header("Content-Type"), "application/json");
        QCOMPARE(QJsonDocument::fromJson(tick.body)[u"add"].toInt(), 30);
        QCOMPARE(QJsonDocument::fromJson(tick.body)[u"sa"].toString(), u"live24"_s);
        // One millisecond before the period ends there is still one beat; the next millisecond
        // sends the second.
        advance(29'999);
        QCOMPARE(asked(u"/sys/viewers.php"_s), 1);
        advance(1);
        QTRY_COMPARE(asked(u"/sys/live_free_tick.php"_s), 2);
        QTRY_COMPARE(asked(live), 2); // spent: the state decides what follows
        QTRY_COMPARE(m->st()[u"state"].s(), u"free_limit"_s);
        QCOMPARE(m->phase(), LiveModel::Info);
    }

    void refusedTickReloads()
    {
        steer("{\"ads\":null,\"free_seconds\":0,\"state\":\"play\"}");
        // steer() replaces just the keys it names, so the 0 free seconds set above still hold.
        steer("{\"free_quota\":{\"applies\":true,\"antenna\":\"live24\"}}");
        const QString stream = t->origin() + u"/live/480/index.m3u8?n=demo";
        // The scripted answer promises 300 s while the service itself has 0 left. The model
        // therefore starts to play and its first tick is refused. The script covers one answer, so
        // the reload gets the service's own state.
        service().script(live,
                         {Scripted::with(Reply::json(
                             QJsonObject{{u"ok"_s, true},
                                         {u"state"_s, u"play"_s},
                                         {u"free_quota"_s, QJsonObject{{u"applies"_s, true}, {u"remaining"_s, 300}}},
                                         {u"stream"_s, QJsonObject{{u"url"_s, stream}}}}))});
        auto m = started();
        QTRY_COMPARE(asked(live), 2); // the refused tick ("live_free_limit") reloads
    }

    // Three minutes is the shortest period: 2 is raised to it, and a missing break_mins gets it
    // too. Paused breaks or an empty tag list mean no break at all, whatever the period says.
    void midRollPeriods_data()
    {
        QTest::addColumn<QByteArray>("ads");
        QTest::addColumn<qint64>("minutes"); // 0: none
        QTest::newRow("10 minutes") << QByteArray("{\"tags\":[\"a\"],\"break_mins\":10,\"break_ads\":2}") << qint64(10);
        QTest::newRow("2 gives 3") << QByteArray("{\"tags\":[\"a\"],\"break_mins\":2,\"break_ads\":2}") << qint64(3);
        QTest::newRow("absent gives 3") << QByteArray("{\"tags\":[\"a\"],\"break_ads\":2}") << qint64(3);
        QTest::newRow("paused") << QByteArray("{\"tags\":[\"a\"],\"break_mins\":10,\"breaks_paused\":true}")
                                << qint64(0);
        QTest::newRow("no tags") << QByteArray("{\"tags\":[],\"break_mins\":10}") << qint64(0);
    }
    void midRollPeriods()
    {
        QFETCH(QByteArray, ads);
        QFETCH(qint64, minutes);
        // Free seconds would run out before a break that is 10 minutes away, so the quota is
        // switched off.
        steer("{\"free_quota\":{\"applies\":false},\"ads\":" + ads + '}');
        auto m = started();
        QCOMPARE(m->phase(), LiveModel::Play);
        // Rows without a break are watched for 20 minutes, twice the longest period in the table.
        const qint64 period = (minutes ? minutes : 20) * 60'000;
        advance(period - 1);
        QCOMPARE(m->phase(), LiveModel::Play);
        advance(1);
        QCOMPARE(m->phase(), minutes ? LiveModel::Ads : LiveModel::Play);
        if (minutes) {
            QCOMPARE(m->adsCount(), 2);
            QVERIFY(m->midRoll());
            const qsizetype beats = asked(u"/sys/viewers.php"_s);
            // Two heartbeat periods pass while the ads are still showing, and the count has to
            // stay where it was.
            advance(60'000);
            QCOMPARE(asked(u"/sys/viewers.php"_s), beats); // heartbeats stop during the break
        }
    }

    void recoveryWaitsLongerThenReloads()
    {
        steer("{\"ads\":null,\"free_quota\":{\"applies\":false}}");
        auto m = started();
        m->stop(); // no playback in between: every failure counts
        m->start();
        QTRY_COMPARE(m->phase(), LiveModel::Play);
        // A stream that plays past one second sets retries() back to 0, as
        // playbackPastOneSecondResetsRetries shows, so the player is halted to let the count
        // climb.
        m->video()->stop();
        const qsizetype loads = asked(live);
        for (int n = 1; n <= 6; ++n) {
            m->resign();
            QTRY_COMPARE(asked(u"/sys/stream.php"_s), n);
            QCOMPARE(m->retries(), n);
            // The pause grows with the count: 1 s after the first failure, 6 s after the sixth.
            // Each step covers exactly the pause of its round.
            advance(n * 1000); // the wait before playing again
        }
        m->resign(); // the seventh reloads instead
        QTRY_COMPARE(asked(live), loads + 1);
        QCOMPARE(asked(u"/sys/stream.php"_s), 6);
    }

    // The media host is dead while the service answers: the recoveries give up, the reloads back
    // off, and no heartbeat goes out for a stream that never showed a picture.
    void aDeadMediaHostIsAskedLessAndLess()
    {
        steer("{\"ads\":null}");
        const Answer dead = QCoro::waitFor(Site::api(u"/_dev/media"_s, "{\"fault\":\"dead\"}", u"application/json"_s));
        QVERIFY(dead.ok());
        auto m = started();
        Clock &clock = Clock::instance();
        const qint64 end = clock.nowMs() + 10 * 60'000;
        while (clock.nowMs() < end) {
            // Whatever the model waits for on its clock; without any wait, it asks again at once.
            QVERIFY(QTest::qWaitFor([&] { return waitsOnItsOwn() || asked(live) > 20; }, 10'000));
            // The message gives the seconds since the start: 90 s in, clock minus end is -510 s,
            // and adding 600 gives 90.
            QVERIFY2(
                asked(live) <= 20,
                qPrintable(u"%1 state requests by %2 s"_s.arg(asked(live)).arg((clock.nowMs() - end) / 1000 + 600)));
            // The step is cut at the end, so the last one cannot carry the clock past the ten
            // minutes.
            advance(std::min(clock.nextWakeMs(), end) - clock.nowMs());
        }
        QCOMPARE(m->phase(), LiveModel::Play);
        QCOMPARE(asked(u"/sys/viewers.php"_s), 0);
        QCOMPARE(asked(u"/sys/live_free_tick.php"_s), 0);
        // No tick went out, so the 300 free seconds are untouched.
        QCOMPARE(m->remaining(), 300);
        m->stop();
    }

    // From the stream's stop to its next picture the page says it waits, through the pauses
    // between the tries, where the player itself waits for nothing.
    void recoveringLastsFromTheStopToThePicture()
    {
        steer("{\"ads\":null,\"free_quota\":{\"applies\":false}}");
        auto m = started();
        // The stream must really have shown something first, otherwise recovering() would describe
        // a start and not an interruption.
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() > 0, 15'000);
        QVERIFY(!m->recovering());
        QVERIFY(QCoro::waitFor(Site::api(u"/_dev/media"_s, "{\"fault\":\"dead\"}", u"application/json"_s)).ok());
        QTRY_VERIFY_WITH_TIMEOUT(m->recovering(), 20'000);
        QVERIFY(QCoro::waitFor(Site::api(u"/_dev/media"_s, "{\"fault\":\"none\"}", u"application/json"_s)).ok());
        // The pauses between tries end only when the clock is stepped, while the player needs real
        // time to fetch the stream. The condition therefore steps the clock when the model sleeps
        // with no call under way, and otherwise lets the event loop run.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (m->recovering() && waitsOnItsOwn())
                    toNextWait();
                return !m->recovering();
            },
            30'000));
        QCOMPARE(m->phase(), LiveModel::Play);
        m->stop();
    }

    // A stream refresh still on its way when the state is loaded again is dropped: the new state's
    // addresses stand.
    void aLoadOutdatesTheRefreshUnderWay()
    {
        steer("{\"ads\":null,\"free_quota\":{\"applies\":false}}");
        auto m = started();
        const QStringList labels = column(m->qualityRows(), "label");
        // Both addresses are the same, so this answer, if it were applied, would shrink the list
        // to a single "720p" and the comparison of labels would fail.
        service().script(
            u"/sys/stream.php"_s,
            {Scripted::with(Reply::ok({{u"url"_s, u"http://x/720/old"_s}, {u"url_eco"_s, u"http://x/720/old"_s}}),
                            300)});
        QCoro::Task<> refresh = m->resign();
        // The refresh has to have reached the service before load() is called; otherwise nothing
        // would be under way to be dropped.
        QTRY_COMPARE(asked(u"/sys/stream.php"_s), 1);
        QCoro::waitFor(m->load());
        QTRY_VERIFY(refresh.isReady()); // given up, not waiting for its answer
        QCOMPARE(column(m->qualityRows(), "label"), labels);
        m->stop();
    }

    // A refused refresh is not tried again: the first 403 already leads to a reload, where
    // unplayed but answered refreshes lead to one at the seventh failure.
    void refusedRefreshReloads()
    {
        steer("{\"ads\":null,\"free_quota\":{\"applies\":false}}");
        auto m = started();
        service().script(u"/sys/stream.php"_s, {Scripted::with(Reply::error(403, u"expired"_s))});
        const qsizetype loads = asked(live);
        m->resign();
        QTRY_COMPARE(asked(live), loads + 1);
    }

    void playbackPastOneSecondResetsRetries()
    {
        steer("{\"ads\":null,\"free_quota\":{\"applies\":false}}");
        auto m = started();
        m->resign();
        QTRY_COMPARE(m->retries(), 1);
        // Ends the 1 s pause after the first failure. From there the stream has to play in real
        // time, hence the 15 s allowed below.
        advance(1000);
        QTRY_COMPARE_WITH_TIMEOUT(m->retries(), 0, 15'000); // the stream played past 1 s
    }
};

QTEST_GUILESS_MAIN(LivePlayingTest)
#include "LivePlayingTest.moc"

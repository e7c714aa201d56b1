// SPDX-License-Identifier: GPL-3.0-or-later
// One ad break at a time against the development service's ad tags and media, with the real player
// (no picture, no sound) and the program's clock stepped by hand for the start watchdog.

#include "AdRunner.h"
#include "AdSession.h"
#include "Clock.h"
#include "ServiceFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Drives AdRunner from outside and checks what comes out: its labels, its done signal and the
// pings the test service recorded. Tests that need exact positions take a runner from held() and
// call progress() themselves; the others let the player, a scripted reply or the manual clock move
// the break along. AdSession is one instance shared by all the tests, so both pings() and init()
// wait until it has no ping in flight.
const QString ping = u"/vast/ping"_s;

// A skip_sec of 0, the default, stands for no delay from the service: the label rows that use it
// show either no skip text or the document's own offset.
QJsonObject adsWith(const QStringList &tags, int skipSec = 0)
{
    return {{u"tags"_s, QJsonArray::fromStringList(tags)}, {u"skip_sec"_s, skipSec}};
}

} // namespace

// Qt Test runs initTestCase() once, before any data function, so those can already use the
// service's origin; init() then runs before each test and each data row.
class AdRunnerTest : public ServiceFixture
{
    Q_OBJECT
    QString tag(const QString &query) const { return t->origin() + u"/vast/inline?" + query; }

    // "ad:event[:code]" of every ping received, once every ping sent has ended.
    QStringList pings()
    {
        (void)QTest::qWaitFor([] { return AdSession::instance().pingsInFlight() == 0; }, 2 * AdSession::timeoutMs);
        // The result of the wait is ignored: a ping that never ends shows up as a failed
        // comparison in the caller. Entries keep the order in which the service recorded them.
        QStringList seen;
        for (const RecordedRequest &r : service().requests(ping)) {
            const QUrlQuery q(r.query);
            const QString code = q.queryItemValue(u"code"_s);
            // An event without a code gives "i5:start", one with a code "i15:error:402".
            seen.append(q.queryItemValue(u"ad"_s) + u':' + q.queryItemValue(u"ev"_s)
                        + (code.isEmpty() ? QString() : u':' + code));
        }
        return seen;
    }

    // A runner whose first ad is loaded and then held still, so that ticks come only from the test.
    std::unique_ptr<AdRunner> held(const QJsonObject &ads, int count)
    {
        auto run = std::make_unique<AdRunner>(J(ads), count, false);
        run->start();
        // QVERIFY cannot be used in a function that returns a value, so a time-out gives a null
        // pointer and callers must check it before use.
        if (!QTest::qWaitFor([&run] { return run->ad().has_value(); }, 10'000))
            return nullptr;
        // The real player would otherwise report positions of its own between those the test
        // passes to progress().
        run->video()->stop();
        return run;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any runner exists, so that the first player made already finds it.
        qputenv("VELMORA_VIDEO", "null");
        startService();
        // From here on the program's clock moves only when a test calls advance(), however long
        // the test really takes.
        Clock::instance().setManual(1'000'000);
    }
    void init()
    {
        // The pings of the test before land before the slate is cleaned.
        QVERIFY(QTest::qWaitFor([] { return AdSession::instance().pingsInFlight() == 0; }, 2 * AdSession::timeoutMs));
        t->reset();
    }

    void playsTheAdsInTurnThenEndsOnce()
    {
        // One tag for a break of two ads: the tag serves again for the second, which is why the i5
        // events are expected twice.
        AdRunner run(J(adsWith({tag(u"d=5"_s)})), 2, false);
        QSignalSpy done(&run, &AdRunner::done);
        QStringList labels;
        connect(&run, &AdRunner::changed, this, [&] {
            // Fourteen characters hold "Publicité 1/2 " and leave out the seconds, so a whole
            // countdown adds one entry instead of one per second.
            if (!labels.contains(run.label().left(14)))
                labels.append(run.label().left(14));
        });
        run.start();
        QVERIFY(done.wait(30'000));
        QCOMPARE(labels, (QStringList{u"Publicité 1/2 "_s, u"Publicité…"_s, u"Publicité 2/2 "_s}));
        // Leaves time for a second done signal, which would otherwise go unnoticed.
        QTest::qWait(200);
        QCOMPARE(done.size(), 1);
        // Each ad reports each event once; "complete" comes from the end of the media.
        QStringList expected;
        for (int ad = 0; ad < 2; ++ad)
            expected << u"i5:impression"_s << u"i5:creativeView"_s << u"i5:start"_s << u"i5:firstQuartile"_s
                     << u"i5:midpoint"_s << u"i5:thirdQuartile"_s << u"i5:complete"_s;
        QCOMPARE(pings(), expected);
        QCOMPARE(service().requests(u"/media/ads/ad5_1280.mp4"_s).first().header("Referer"),
                 (t->origin() + u'/').toUtf8());
    }

    void labels_data()
    {
        QTest::addColumn<int>("skipSec");
        QTest::addColumn<QString>("skipOffset"); // "hms": 5 s in the document; "": none
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("t");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("skipLabel");
        QTest::addColumn<bool>("canSkip");
        // The ad lasts 15 s, so at 2.5 s there are 12.5 s left, shown as 13.
        QTest::newRow("alone") << 0 << QString() << 1 << 2.5 << u"Publicité · 13 s"_s << QString() << false;
        QTest::newRow("first of three") << 0 << QString() << 3 << 2.5 << u"Publicité 1/3 · 13 s"_s << QString()
                                        << false;
        QTest::newRow("last half second") << 0 << QString() << 1 << 14.5 << u"Publicité · 1 s"_s << QString() << false;
        // At 20 s the ad is 5 s past its length, and the label must stop at 0 instead of going
        // negative.
        QTest::newRow("past the end") << 0 << QString() << 1 << 20.0 << u"Publicité · 0 s"_s << QString() << false;
        QTest::newRow("offset, early") << 0 << u"hms"_s << 1 << 0.1 << u"Publicité · 15 s"_s << u"Passer dans 5 s"_s
                                       << false;
        // The offset of 5 s leaves 0.8 s, shown as 1. The next row checks that skipping opens at
        // exactly 5.0 s, not just after it.
        QTest::newRow("offset, 4.2 s") << 0 << u"hms"_s << 1 << 4.2 << u"Publicité · 11 s"_s << u"Passer dans 1 s"_s
                                       << false;
        QTest::newRow("offset reached") << 0 << u"hms"_s << 1 << 5.0 << u"Publicité · 10 s"_s << u"Passer ⏭"_s << true;
        // With 3 s from the service and 5 s in the document, the countdown follows the 3: 2.5 s
        // left is shown as 3.
        QTest::newRow("service delay first")
            << 3 << u"hms"_s << 1 << 0.5 << u"Publicité · 15 s"_s << u"Passer dans 3 s"_s << false;
        QTest::newRow("service delay reached")
            << 3 << u"hms"_s << 1 << 3.0 << u"Publicité · 12 s"_s << u"Passer ⏭"_s << true;
        QTest::newRow("service delay, no offset")
            << 8 << QString() << 1 << 1.0 << u"Publicité · 14 s"_s << u"Passer dans 7 s"_s << false;
    }
    void labels()
    {
        QFETCH(int, skipSec);
        QFETCH(QString, skipOffset);
        QFETCH(int, count);
        QFETCH(double, t);
        QFETCH(QString, label);
        QFETCH(QString, skipLabel);
        QFETCH(bool, canSkip);
        auto run = held(adsWith({tag(u"d=15&skip="_s + skipOffset)}, skipSec), count);
        QVERIFY(run);
        run->progress(t);
        QCOMPARE(run->label(), label);
        QCOMPARE(run->skipLabel(), skipLabel);
        QCOMPARE(run->canSkip(), canSkip);
        QVERIFY(run->hasLink());
    }

    void quartilesAreSentOnce()
    {
        auto run = held(adsWith({tag(u"d=15"_s)}), 1);
        QVERIFY(run);
        // Steps of 0.5 are exact in binary, so the loop does reach 15. The quarter marks of 3.75,
        // 7.5 and 11.25 s are passed at 4, 7.5 and 11.5 s, and the later calls must not send them
        // again. No "complete" is expected even at 15 s, because the held video never reaches its
        // end.
        for (double t = 0.5; t <= 15; t += 0.5)
            run->progress(t);
        QCOMPARE(pings(),
                 (QStringList{u"i15:impression"_s, u"i15:creativeView"_s, u"i15:start"_s, u"i15:firstQuartile"_s,
                              u"i15:midpoint"_s, u"i15:thirdQuartile"_s}));
    }

    void skippingReportsAndMovesOn()
    {
        auto run = held(adsWith({tag(u"d=15&skip=hms"_s)}), 1);
        QVERIFY(run);
        QSignalSpy done(run.get(), &AdRunner::done);
        // 6 s is past the 5 s offset, so the skip is allowed.
        run->progress(6);
        run->skip();
        // Read without waiting: skip() must end a break of one ad before it returns, and only
        // once.
        QCOMPARE(done.size(), 1);
        QVERIFY(pings().contains(u"i15:skip"_s));
        QCOMPARE(run->skipLabel(), QString());
    }

    void anAdThatNeverStartsIsGivenUp()
    {
        // Far longer than the test lasts, so the media stays silent and only the watchdog can end
        // the ad.
        service().script(u"/media/ads/ad15_1280.mp4"_s, {Scripted::delay(60'000)});
        AdRunner run(J(adsWith({tag(u"d=15"_s)})), 1, false);
        QSignalSpy done(&run, &AdRunner::done);
        run.start();
        // The clock must not move before the media is asked for, or the time could pass before the
        // watchdog counts it.
        QTRY_COMPARE(service().requests(u"/media/ads/ad15_1280.mp4"_s).size(), 1);
        // 9,999 ms must change nothing and one more must end the break, which fixes the limit at
        // 10,000 ms. The count is read right after each step, so the watchdog has to act within
        // advance().
        Clock::instance().advance(9'999);
        QCOMPARE(done.size(), 0);
        Clock::instance().advance(1);
        QCOMPARE(done.size(), 1);
        // The error is the only ping: an ad that never started must not count as an impression.
        QCOMPARE(pings(), QStringList{u"i15:error:402"_s});
    }

    void aFailingAdReports405()
    {
        // The clock stands still in this test, so the end can come only from the refused media,
        // reported as 405 where the watchdog reports 402.
        service().script(u"/media/ads/ad15_1280.mp4"_s, {Scripted::with(Reply::html(u"gone"_s, 404))});
        AdRunner run(J(adsWith({tag(u"d=15"_s)})), 1, false);
        QSignalSpy done(&run, &AdRunner::done);
        run.start();
        QVERIFY(done.wait(10'000));
        QCOMPARE(pings(), QStringList{u"i15:error:405"_s});
    }

    void noAdEndsTheBreakAtOnce_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("no tags") << QStringList();
        // A list holding one empty string, unlike the row above, gives the runner a tag to try.
        QTest::newRow("empty tag") << QStringList{QString()};
        QTest::newRow("empty document") << QStringList{t->origin() + u"/vast/empty"_s};
    }
    void noAdEndsTheBreakAtOnce()
    {
        QFETCH(QStringList, tags);
        AdRunner run(J(adsWith(tags)), 3, false);
        QSignalSpy done(&run, &AdRunner::done);
        run.start();
        QVERIFY(done.wait(5'000));
        // Three ads were asked for, yet the break as a whole must end once, not once per missing
        // ad.
        QCOMPARE(done.size(), 1);
    }

    void leavingWhileLoadingPlaysNothing()
    {
        // The delay keeps the ad document pending long enough for stop() to come between its
        // request and its answer.
        service().script(u"/vast/inline"_s, {Scripted::delay(300)});
        auto run = std::make_unique<AdRunner>(J(adsWith({tag(u"d=5"_s)})), 1, false);
        QSignalSpy done(run.get(), &AdRunner::done);
        run->start();
        QTRY_COMPARE(service().requests(u"/vast/inline"_s).size(), 1);
        run->stop();
        QTRY_VERIFY(TestService::clientIdle(AdSession::instance())); // the document's answer, had it been awaited
        // A break that is stopped from outside does not announce an end, and the late document
        // must start neither a media request nor an ad.
        QVERIFY(done.isEmpty());
        QVERIFY(service().requests(u"/media/ads/ad5_1280.mp4"_s).isEmpty());
        QVERIFY(!run->ad());
    }
};

QTEST_GUILESS_MAIN(AdRunnerTest)
#include "AdRunnerTest.moc"

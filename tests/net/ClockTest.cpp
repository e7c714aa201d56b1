// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Starts a sleep and records how it ended. The token and the name are taken by value because the
// coroutine goes on after the call returns; the log is only pointed at, so it must outlive the
// nap.
QCoro::Task<> nap(qint64 ms, Tasks::Token token, QStringList *log, QString name)
{
    const bool slept = co_await Clock::instance().sleep(ms, token);
    log->append(name + (slept ? u"" : u" cancelled"));
}

} // namespace

// All the tests share the one Clock, so their order counts. The first two use running time; the
// third makes the clock manual, and the later ones rely on it staying so.
class ClockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first, while the clock still follows real time.
    void scaledTimeRunsLongSleepsFast()
    {
        Clock &clock = Clock::instance();
        // At 2000 times real speed the 30,000 ms nap takes about 15 ms.
        clock.setScale(2000);
        const qint64 start = clock.nowMs();
        QStringList log;
        nap(30'000, {}, &log, u"heartbeat"_s);
        QTRY_COMPARE(log, QStringList{u"heartbeat"_s});
        QVERIFY(clock.nowMs() - start >= 30'000);
    }

    // After a night's sleep of the machine "now" is the next morning, and sleeps are not woken by
    // the jump: they count running time.
    void nowFollowsTheWallClockAndSleepsDoNot()
    {
        Clock &clock = Clock::instance();
        clock.setScale(1);
        qint64 wall = 1'700'000'000'000;
        clock.setWallSource([&wall] { return wall; });
        // The source set above refers to a local variable, so it must be replaced before this
        // function returns, even after a failed check.
        const auto restore = qScopeGuard([&clock] { clock.setWallSource(&QDateTime::currentMSecsSinceEpoch); });
        const qint64 start = clock.nowMs();
        QStringList log; // outlives the tasks, which end their naps as they go
        QObject owner;
        Tasks tasks(&owner);
        nap(60'000, tasks.token(), &log, u"heartbeat"_s);
        wall += 8 * 3600 * 1000;
        QCOMPARE(clock.nowMs(), start + 8 * 3600 * 1000);
        nap(1, tasks.token(), &log, u"tick"_s);
        // The 1 ms nap ends but the 60 s one does not, although the wall clock moved by eight
        // hours.
        QTRY_COMPARE(log, QStringList{u"tick"_s});
        clock.setScale(2);
        wall += 1000;
        // The scale applies from the moment it is set: the eight hours stay as they were, and 1000
        // ms more count as 2000.
        QCOMPARE(clock.nowMs(), start + 8 * 3600 * 1000 + 2000);
        clock.setScale(1);
    }

    void manualClockWakesSleepsInOrder()
    {
        Clock &clock = Clock::instance();
        clock.setManual(1'000'000);
        QObject owner;
        Tasks tasks(&owner);
        QStringList log;
        // Started out of order, so that the log shows waking by due time and not by start.
        nap(3000, tasks.token(), &log, u"c"_s);
        nap(1000, tasks.token(), &log, u"a"_s);
        nap(2000, tasks.token(), &log, u"b"_s);
        clock.advance(999);
        QVERIFY(log.isEmpty());
        clock.advance(1);
        QCOMPARE(log, QStringList{u"a"_s});
        QCOMPARE(clock.nowMs(), 1'001'000);
        // One step goes past both remaining naps, due at 2000 and 3000; they still end in that
        // order.
        clock.advance(5000);
        QCOMPARE(log, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // now() is in whole seconds: 1,006,000 ms give 1006.
        QCOMPARE(clock.now(), 1006);
    }

    void stoppingEndsSleepsAtOnce()
    {
        QObject owner;
        auto *tasks = new Tasks(&owner);
        QStringList log;
        nap(10'000, tasks->token(), &log, u"loop"_s);
        tasks->stop();
        // Compared with no event loop in between: stop() itself ends the nap.
        QCOMPARE(log, QStringList{u"loop cancelled"_s});

        // Work started after stop() runs normally; destroying the owner ends it too.
        nap(10'000, tasks->token(), &log, u"next"_s);
        // An empty token belongs to no Tasks, so deleting them leaves this nap asleep until the
        // clock reaches its time.
        nap(10'000, {}, &log, u"free"_s);
        delete tasks;
        QCOMPARE(log.last(), u"next cancelled"_s);
        Clock::instance().advance(10'000);
        QCOMPARE(log.last(), u"free"_s);
    }

    void deadTokenDoesNotSleep()
    {
        QObject owner;
        Tasks tasks(&owner);
        const Tasks::Token old = tasks.token();
        tasks.stop();
        QVERIFY(!old.live());
        QVERIFY(tasks.token().live());
        QStringList log;
        // A token from before stop() stays dead, so the nap ends within the call without sleeping.
        nap(10'000, old, &log, u"late"_s);
        QCOMPARE(log, QStringList{u"late cancelled"_s});
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "ClockTest.moc"

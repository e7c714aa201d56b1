// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"
#include "TimeLabels.h"

#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {
// 2026-01-03 14:05:00 in Paris (13:05 UTC).
constexpr qint64 noon = 1767445500;
} // namespace

// Both labels depend on the process time zone and ago() also on the clock, so initTestCase() fixes
// the two before any row runs.
class TimeLabelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Paris");
        tzset();
        // The clock counts in milliseconds, the stamps in seconds.
        Clock::instance().setManual(noon * 1000);
    }

    void ago_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("expected");
        QTest::newRow("future") << qint64(-500) << u"à l'instant"_s;
        QTest::newRow("now") << qint64(0) << u"à l'instant"_s;
        QTest::newRow("59 s") << qint64(59) << u"à l'instant"_s;
        QTest::newRow("60 s") << qint64(60) << u"1 min"_s;
        QTest::newRow("3599 s") << qint64(3599) << u"59 min"_s;
        QTest::newRow("3600 s") << qint64(3600) << u"1 h"_s;
        QTest::newRow("86399 s") << qint64(86399) << u"23 h"_s;
        // From 24 hours on, the label changes from an age to a date.
        QTest::newRow("86400 s") << qint64(86400) << u"2 janv."_s;
        QTest::newRow("a month") << qint64(86400) * 31 << u"3 déc."_s;
        // The age is built so that noon - age gives back 1751500000.
        QTest::newRow("in summer") << noon - 1751500000 << u"3 juil."_s;
    }
    void ago()
    {
        QFETCH(qint64, age);
        QFETCH(QString, expected);
        // The leading :: is needed because the slot of the same name hides the free function.
        QCOMPARE(::ago(noon - age), expected);
    }

    // The current time minus the smallest qint64 does not fit a qint64, so that call only has to
    // return. The largest stamp lies in the future and reads like one.
    void agoOfAbsurdStampsDoesNotStop()
    {
        (void)::ago(std::numeric_limits<qint64>::min());
        QCOMPARE(::ago(std::numeric_limits<qint64>::max()), u"à l'instant"_s);
    }

    void dayTime()
    {
        QCOMPARE(::dayTime(noon), u"03/01 14:05"_s);
        QCOMPARE(::dayTime(1751500000), u"03/07 01:46"_s); // summer time
    }
};

QTEST_GUILESS_MAIN(TimeLabelsTest)
#include "TimeLabelsTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiLateness.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace std::chrono_literals;

// The GUI thread's lateness probe: what turns it on, and a stall it must see.
class GuiLatenessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void askedPeriod_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("seconds"); // 0: off
        QTest::newRow("seconds") << QByteArray("10") << 10;
        QTest::newRow("unset") << QByteArray() << 0;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("negative") << QByteArray("-5") << 0;
        QTest::newRow("a word") << QByteArray("yes") << 0;
        QTest::newRow("a fraction") << QByteArray("0.5") << 0;
    }
    void askedPeriod()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, seconds);
        const std::optional<std::chrono::seconds> period = GuiLateness::askedPeriod(value);
        QCOMPARE(period.value_or(0s).count(), seconds);
    }

    void seesAStall()
    {
        GuiLateness probe(20ms, 200ms);
        QSignalSpy reports(&probe, &GuiLateness::reported);
        // The GUI thread busy for 300 ms, as a long layout or a blocking call would keep it.
        QTimer::singleShot(50ms, this, [] { QThread::msleep(300); });
        const auto sawStall = [&reports] {
            return std::any_of(reports.cbegin(), reports.cend(),
                               [](const QList<QVariant> &report) { return report.front().toLongLong() >= 250; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(sawStall(), 5000);
    }
};

QTEST_GUILESS_MAIN(GuiLatenessTest)
#include "GuiLatenessTest.moc"

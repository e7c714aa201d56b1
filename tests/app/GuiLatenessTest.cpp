// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiLateness.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <ctime>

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

    // The GUI thread held for 300 ms, waiting (a blocking call) or working (a long layout): the probe
    // sees the stall, and whether the thread spent it on the CPU.
    void seesAStall_data()
    {
        QTest::addColumn<bool>("working");
        QTest::newRow("waiting") << false;
        QTest::newRow("working") << true;
    }
    void seesAStall()
    {
        QFETCH(bool, working);
        GuiLateness probe(20ms, 200ms);
        QSignalSpy reports(&probe, &GuiLateness::reported);
        QTimer::singleShot(50ms, this, [working] {
            if (!working)
                return QThread::msleep(300);
            // 300 ms of the thread's own CPU time, however much of a core a loaded machine gives it.
            const auto cpu = [] {
                timespec t{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
                return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
            };
            const auto start = cpu();
            while (cpu() - start < 300ms) { }
        });
        const auto stall = [&reports]() -> const QList<QVariant> * {
            const auto found = std::find_if(reports.cbegin(), reports.cend(), [](const QList<QVariant> &report) {
                return report[0].toLongLong() >= 250;
            });
            return found == reports.cend() ? nullptr : &*found;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stall(), 5000);
        const qint64 busy = stall()->at(1).toLongLong();
        if (working)
            QVERIFY2(busy >= 250, qPrintable(QString::number(busy)));
        else
            QVERIFY2(busy < 100, qPrintable(QString::number(busy)));
    }
};

QTEST_GUILESS_MAIN(GuiLatenessTest)
#include "GuiLatenessTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeapLimits.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// The memory of this process backed by no file: its heaps.
double anonymousMb()
{
    QFile rollup(u"/proc/self/smaps_rollup"_s);
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression line(uR"(^Anonymous:\s+(\d+) kB)"_s, QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(rollup.readAll())).captured(1).toDouble() / 1024;
}

// Read back, so that the compiler keeps every block and its writing.
void *volatile lastBlock = nullptr;

void *touched(size_t bytes)
{
    void *block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    lastBlock = block;
    return block;
}
} // namespace

class HeapLimitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What a thread frees goes back to the system, however large a block came and went before it:
    // libmpv's threads free blocks of 10 to 13 MB, then frames and packets of hundreds of kB.
    void freedGoesBack_data()
    {
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("the main thread") << false;
        QTest::newRow("another thread") << true;
    }

    void freedGoesBack()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("glibc's own heaps only");
#endif
        QFETCH(bool, ownThread);
        const auto churn = [] {
            std::free(touched(12 << 20));
            std::vector<void *> frames;
            for (int i = 0; i < 40; ++i) // 20 MB
                frames.push_back(touched(512 << 10));
            for (void *frame : frames)
                std::free(frame);
        };
        const double before = anonymousMb();
        QVERIFY(before > 0);
        if (ownThread)
            std::thread(churn).join();
        else
            churn();
        const double kept = anonymousMb() - before;
        QVERIFY2(kept < 10, qPrintable(u"%1 MB kept of 20 freed"_s.arg(kept)));
    }
};

int main(int argc, char **argv)
{
    HeapLimits::set(); // as the program does, before any thread
    HeapLimitsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "HeapLimitsTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowMemory.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

// The window's place between runs, and a place that no screen shows any more.
class WindowMemoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeOnScreens_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("placed");
        const QRect big(0, 0, 1920, 1080);
        QTest::newRow("on the screen") << QRect(100, 80, 1000, 700) << QRect(100, 80, 1000, 700);
        QTest::newRow("half off the edge") << QRect(1500, 500, 1000, 700) << QRect(1500, 500, 1000, 700);
        // This lies right of both screens, which end at x 1919 and 1279, so it is centred on the
        // first: (1920 - 1000) / 2 = 460 and (1080 - 700) / 2 = 190.
        QTest::newRow("on a screen unplugged since") << QRect(2500, 100, 1000, 700) << QRect(460, 190, 1000, 700);
        // From x 1850 just 70 of the 1000 columns show, too few to take hold of, so it is centred
        // like a window on no screen.
        QTest::newRow("only a sliver shows") << QRect(1850, 100, 1000, 700) << QRect(460, 190, 1000, 700);
        QTest::newRow("larger than the screen") << QRect(-3000, 0, 2500, 1400) << big;
        QTest::newRow("larger than the screen it shows on") << QRect(0, 0, 60000, 60000) << big;
        // The corner lies on the second screen, so that screen sets the limit: the size is cut to
        // 1280x720 while the corner stays at (10, 1100).
        QTest::newRow("larger than the second screen") << QRect(10, 1100, 4000, 3000) << QRect(10, 1100, 1280, 720);
    }
    void placeOnScreens()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, placed);
        // The second screen sits below the first, covering y 1080 to 1799. The first in the list
        // takes the windows that have to be moved.
        QCOMPARE(WindowMemory::onScreen(saved, {QRect(0, 0, 1920, 1080), QRect(0, 1080, 1280, 720)}), placed);
    }

    void comesBackWhereItWas()
    {
        QTemporaryDir dir;
        const WindowMemory memory(dir.filePath(u"window.ini"_s));
        const QRect place = QRect(QPoint(40, 30), QSize(700, 500));
        {
            QWindow first;
            first.setGeometry(place);
            memory.save(&first);
        }
        QWindow next;
        memory.restore(&next);
        QCOMPARE(next.geometry(), place);
        QCOMPARE(next.windowStates(), Qt::WindowNoState);

        QWindow maximized;
        // This small geometry must not replace the saved place: saving a maximised window records
        // its state and keeps the earlier rectangle.
        maximized.setGeometry(QRect(0, 0, 300, 200));
        maximized.setWindowStates(Qt::WindowMaximized);
        memory.save(&maximized);
        QWindow last;
        memory.restore(&last);
        QCOMPARE(last.windowStates(), Qt::WindowMaximized);
        QCOMPARE(last.geometry(), place); // the place to come back to when it is no longer maximised
    }

    void firstRunLeavesTheWindowAlone()
    {
        QTemporaryDir dir;
        QWindow window;
        window.setGeometry(QRect(10, 20, 640, 480));
        // The folder is new and holds no window.ini, so restore() has nothing to apply and must
        // leave the geometry set above.
        WindowMemory(dir.filePath(u"window.ini"_s)).restore(&window);
        QCOMPARE(window.geometry(), QRect(10, 20, 640, 480));
    }
};

QTEST_MAIN(WindowMemoryTest)
#include "WindowMemoryTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// What every mode of the program shares: --help with the common options, and the way a wrong mode ends.

#include "TestService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Starts the program with command lines that must be settled from the arguments alone, and
// compares the exit status and both output streams. No service is started: no test here expects a
// call to get through. Most tests are tables, where a `_data` slot supplies the rows and the slot
// of the same name runs once for each. The environment is stripped of its display once, before the
// first row, and stays so for all of them.
class CommandModesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // None of these runs opens a window, so none needs a display: the program runs here without one.
    void initTestCase()
    {
        // QT_QPA_PLATFORM goes as well: a value such as "offscreen" would let a window start
        // without a display and hide the very mistake these tests look for.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            qunsetenv(name);
    }

    void everyModeHelpsWithTheCommonOptions_data()
    {
        QTest::addColumn<QString>("mode");
        for (const QString &mode : {u"api"_s, u"play"_s, u"vast"_s})
            QTest::newRow(qPrintable(mode)) << mode;
    }
    void everyModeHelpsWithTheCommonOptions()
    {
        QFETCH(QString, mode);
        // Help wins over missing arguments: `api` without a path is otherwise a usage error with
        // status 1.
        const ProgramRun r = TestService::runProgram({mode, u"--help"_s});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.contains("--origin <URL>"));
        QVERIFY(r.out.contains("--profile <DIR>"));
        QVERIFY(r.err.isEmpty());
    }

    // The version the update check compares, from the window's command line as from a mode's.
    void versionIsPrinted_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("window") << QStringList{u"--version"_s};
        QTest::newRow("mode") << QStringList{u"api"_s, u"--version"_s};
    }
    void versionIsPrinted()
    {
        QFETCH(QStringList, args);
        const ProgramRun r = TestService::runProgram(args);
        QCOMPARE(r.exit, 0);
        // The version stands alone on its line, with no program name before it; `trimmed` takes
        // off the line break.
        QCOMPARE(r.out.trimmed(), QByteArray(VELMORA_VERSION));
        QVERIFY(r.err.isEmpty());
    }

    // The window's help and usage errors are answered before anything of the window system.
    void windowLineIsReadWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QByteArray>("out");
        // `out` is a fragment to find in the output, while `err` is the whole of stderr.
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << QByteArray("--snap <DIR>") << QByteArray();
        QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << QByteArray("--snap <DIR>") << QByteArray();
        QTest::newRow("--help-all") << QStringList{u"--help-all"_s} << 0 << QByteArray("--snap <DIR>") << QByteArray();
        QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 1 << QByteArray()
                                        << QByteArray("velmora: Unknown option 'bogus'.\n");
        QTest::newRow("missing value") << QStringList{u"--profile"_s} << 1 << QByteArray()
                                       << QByteArray("velmora: Missing value after '--profile'.\n");
    }
    void windowLineIsReadWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const ProgramRun r = TestService::runProgram(args);
        QCOMPARE(r.exit, exit);
        // An empty fragment is contained in any text, so those rows need a check of their own that
        // nothing was printed. In the others the program's folder varies, so only the start of the
        // usage line and its end from "/velmora" on are compared.
        if (out.isEmpty())
            QVERIFY(r.out.isEmpty());
        else
            QVERIFY2(r.out.startsWith("Usage: /") && r.out.contains("/velmora [options] [MODE ...]\n")
                         && r.out.contains(out),
                     r.out);
        // Compared whole, so a stray warning fails the row even when the help itself is right.
        QCOMPARE(r.err, err);
    }

    // A profile that is no folder this program can write in would lose the member's session
    // unsaid: a usage error, before any call.
    void unusableProfileIsAUsageError_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("folder");
        QTest::newRow("api, /dev/null") << u"api"_s << u"/dev/null"_s;
        // "FILE" stands for a regular file whose path is known only when the test runs.
        // "FILE/profile" can't be created either, because its parent is no folder.
        QTest::newRow("api, a file") << u"api"_s << u"FILE"_s;
        QTest::newRow("api, under a file") << u"api"_s << u"FILE/profile"_s;
        QTest::newRow("replay, /dev/null") << u"replay"_s << u"/dev/null"_s;
    }
    void unusableProfileIsAUsageError()
    {
        QFETCH(QString, mode);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"FILE"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        folder.replace(u"FILE"_s, file.fileName());
        // No service is started at this origin. `api` ends with status 3 when a connection fails,
        // so status 1 shows that the profile was judged before any call.
        const ProgramRun r = TestService::runProgram(
            {mode, u"--origin"_s, u"http://127.0.0.1:9"_s, u"--profile"_s, folder, u"/api/v1/me.php"_s});
        QCOMPARE(r.exit, 1);
        const QByteArray said = "velmora " + mode.toUtf8() + ": the profile " + folder.toUtf8()
            + " is not a folder this program can write in\n";
        QVERIFY2(r.err.endsWith(said), r.err);
        QVERIFY(r.out.isEmpty());
    }

    void unknownModeIsAUsageError_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("misspelt") << QStringList{u"chta"_s};
        // An empty word counts as a mode that doesn't exist, not as no mode at all.
        QTest::newRow("empty") << QStringList{u""_s};
        // "/nonexistent/x" must be read as the value of `--profile`, so the mode complained of is
        // "chta".
        QTest::newRow("after the window's options") << QStringList{u"--profile"_s, u"/nonexistent/x"_s, u"chta"_s};
    }
    void unknownModeIsAUsageError()
    {
        QFETCH(QStringList, args);
        const ProgramRun r = TestService::runProgram(args);
        QCOMPARE(r.exit, 1);
        QVERIFY(r.out.isEmpty());
        // In each row the mode is the last argument. The text stops after "api, " so that the rest
        // of the list can change without breaking the test.
        const QByteArray expected = "velmora: no mode \"" + args.last().toUtf8() + "\"; the modes are api, ";
        QVERIFY2(r.err.contains(expected), r.err);
    }
};

QTEST_GUILESS_MAIN(CommandModesTest)
#include "CommandModesTest.moc"

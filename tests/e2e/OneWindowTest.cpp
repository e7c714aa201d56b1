// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// One window per profile folder, with real processes: a later start hands its arguments to the
// window that runs and ends; a lock left by a crash is taken over; other profiles run beside it.
class OneWindowTest : public ServiceFixture
{
    Q_OBJECT
    // Starts the window on `profile`; its messages are read through `process`.
    void startWindow(QProcess &process, const QString &profile, const QStringList &more = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set on a copy of the environment, so only the child is forced onto X11 and the test's
        // own process keeps its settings.
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELMORA_BIN),
                      QStringList{u"--origin"_s, t->origin(), u"--profile"_s, profile} + more);
        QVERIFY(process.waitForStarted());
    }

    // The process whose id the profile's lock names, or 0.
    static qint64 lockHolder(const QString &profile)
    {
        QFile lock(QDir(profile).filePath(u"velmora.lock"_s));
        // No lock file yet reads as 0, so callers poll until the window has written its id.
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        // QLockFile writes the owner's process id as the first line; text that is not a number
        // also gives 0.
        return lock.readLine().trimmed().toLongLong();
    }

    static void stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(10'000))
            process.kill();
        // Returns at once after a clean end; after kill() it waits until the process is really
        // gone.
        process.waitForFinished();
    }

private Q_SLOTS:
    void initTestCase() { startService(); }

    void laterStartHandsOverAndEnds()
    {
        QTemporaryDir profile;
        QProcess first;
        startWindow(first, profile.path());
        // The second start must wait for this, or it could take the lock itself and become the
        // window.
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(profile.path()), first.processId(), 30'000);

        const ProgramRun second = TestService::runProgram({u"--origin"_s, t->origin(), u"--profile"_s, profile.path()});
        QCOMPARE(second.exit, 0);
        QVERIFY2(!second.err.contains("velmora:"), second.err);
        QByteArray told;
        // The macro evaluates its expression again on each try, so += gathers a message that
        // arrives in pieces.
        QTRY_VERIFY_WITH_TIMEOUT((told += first.readAllStandardError()).contains("a later start on this profile"),
                                 10'000);
        QVERIFY2(told.contains(profile.path().toUtf8()), told);
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    void crashedHolderIsTakenOver()
    {
        QTemporaryDir profile;
        QProcess crashed;
        startWindow(crashed, profile.path());
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(profile.path()), crashed.processId(), 30'000);
        // SIGKILL leaves the program no chance to remove its lock, so the file stays and names a
        // dead process.
        crashed.kill();
        QVERIFY(crashed.waitForFinished());

        QProcess next;
        startWindow(next, profile.path());
        // Until the takeover the file may still hold the crashed id, so only the new id ends the
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(profile.path()), next.processId(), 30'000);
        QCOMPARE(next.state(), QProcess::Running);
        stop(next);
    }

    void otherProfilesRunSideBySide()
    {
        // Declared before the processes, the folders are destroyed after them.
        QTemporaryDir one, two;
        QProcess a, b;
        startWindow(a, one.path());
        startWindow(b, two.path());
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(one.path()), a.processId(), 30'000);
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(two.path()), b.processId(), 30'000);
        QCOMPARE(a.state(), QProcess::Running);
        QCOMPARE(b.state(), QProcess::Running);
        stop(a);
        stop(b);
    }
};

// The windows live in child processes, so the test itself needs only a QCoreApplication.
QTEST_GUILESS_MAIN(OneWindowTest)
#include "OneWindowTest.moc"

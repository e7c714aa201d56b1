// SPDX-License-Identifier: GPL-3.0-or-later
// The watched time of a viewing and the positions it leaves for the next one, and the store of
// those positions over files written by hand, too large, linked elsewhere, or cut by a kill.

#include "ReplayFixture.h"

#include <csignal>

using namespace ReplayTesting;
using Phase = ReplayModel::Phase;

class ReplayResumeTest : public ReplayFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepare(); }
    void init() { fresh(); }

    void watchedTimeCountsSmallSteps_data()
    {
        QTest::addColumn<QList<double>>("ticks");
        QTest::addColumn<double>("watched");
        QTest::newRow("half seconds") << QList<double>{0.5, 1, 1.5, 2} << 2.0;
        QTest::newRow("a seek forward") << QList<double>{0.5, 1, 61, 61.5} << 1.5;
        QTest::newRow("a step of 2.9 s") << QList<double>{0.5, 3.4} << 3.4;
        QTest::newRow("back") << QList<double>{10, 10.5, 4, 4.5} << 1.0;
        QTest::newRow("not a number") << QList<double>{0.5, qQNaN(), 1, qInf()} << 1.0;
    }
    void watchedTimeCountsSmallSteps()
    {
        QFETCH(QList<double>, ticks);
        QFETCH(double, watched);
        ReplayModel m(ready, false);
        for (double t : ticks)
            m.tick(t);
        QCOMPARE(m.watched(), watched);
    }

    void resumeWrittenAtTenSecondSteps_data()
    {
        QTest::addColumn<QList<double>>("ticks");
        QTest::addColumn<double>("kept");
        QTest::newRow("9.5 writes nothing") << QList<double>{9.5} << 0.0;
        QTest::newRow("10.5") << QList<double>{9.5, 10, 10.5} << 10.5;
        QTest::newRow("11 keeps 10.5") << QList<double>{10.5, 11, 19.5} << 10.5;
        QTest::newRow("120") << QList<double>{119.5, 120} << 120.0;
    }
    void resumeWrittenAtTenSecondSteps()
    {
        QFETCH(QList<double>, ticks);
        QFETCH(double, kept);
        ReplayModel m(ready, false);
        for (double t : ticks)
            m.tick(t);
        QCOMPARE(ResumeStore::position(ready), kept);
    }

    void stopKeepsPositionsAboveFive_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("kept");
        QTest::newRow("4.5") << 4.5 << 0.0;
        QTest::newRow("5.5") << 5.5 << 5.5;
    }
    void stopKeepsPositionsAboveFive()
    {
        QFETCH(double, at);
        QFETCH(double, kept);
        ReplayModel m(ready, false);
        m.tick(at);
        m.stop();
        QCOMPARE(ResumeStore::position(ready), kept);
    }

    void nextViewingResumes()
    {
        ResumeStore::save(shortOne, 12.5);
        steer(R"({"premium":true})");
        auto m = started(shortOne);
        QCOMPARE(m->pos(), 12.5);
        mustPlay(*m);
        QVERIFY(m->video()->position() >= 12);
        m->stop();
    }

    void theEndStartsOverNextTime()
    {
        ResumeStore::save(shortOne, 15);
        steer(R"({"premium":true})");
        auto m = started(shortOne);
        QTRY_COMPARE_WITH_TIMEOUT(ResumeStore::position(shortOne), 0.0, 20000);
        QCOMPARE(m->phase(), Phase::Play);
        QVERIFY(m->finished());
        m->stop(); // leaving after the end keeps the start
        QCOMPARE(ResumeStore::position(shortOne), 0.0);
    }

    void watchAgainAfterTheEnd()
    {
        ResumeStore::save(shortOne, 17);
        steer(R"({"premium":true})");
        auto m = started(shortOne);
        QTRY_VERIFY_WITH_TIMEOUT(m->finished(), 20000);
        const qsizetype opens = asked(openPath);
        m->watchAgain();
        QVERIFY(!m->finished());
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() > 0, 10000);
        QVERIFY(m->video()->position() < 5);
        QCOMPARE(asked(openPath), opens); // the same media, no new access
        m->stop();
    }

    // A run killed while making its lock leaves an empty lock file: the next run does not wait for
    // it to go stale (30 s).
    void emptyLockOfAStoppedRun()
    {
        // A profile this run has not opened yet, as the next run finds it.
        QTemporaryDir next;
        Profile::setFolder(next.path());
        const auto back = qScopeGuard([this] { Profile::setFolder(t->profile()); });
        QFile lock(ResumeStore::file() + u".lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QElapsedTimer waited;
        waited.start();
        ResumeStore::save(u"after"_s, 12);
        QCOMPARE(ResumeStore::position(u"after"_s), 12.0);
        QVERIFY2(waited.elapsed() < 10'000, "waited for the stopped run's lock");
    }

    // A file written by hand (or by another program) of 1,500 positions: the newest 1,000 stay.
    void onlyTheLastPositionsAreKept()
    {
        QTemporaryDir next;
        Profile::setFolder(next.path());
        const auto back = qScopeGuard([this] { Profile::setFolder(t->profile()); });
        QByteArray text = "[General]\n";
        for (int i = 0; i < 1500; ++i)
            text += "reprise.v" + QByteArray::number(i) + '=' + QByteArray::number(i + 1) + '\n';
        writeFile(ResumeStore::file(), text);
        QCOMPARE(ResumeStore::position(u"v1499"_s), 1500.0);
        QCOMPARE(ResumeStore::position(u"v499"_s), 0.0);
        ResumeStore::save(u"a/b c"_s, 7.25);
        QSettings read(ResumeStore::file(), QSettings::IniFormat);
        QCOMPARE(read.allKeys().size(), 1000);
        QCOMPARE(read.value(u"reprise.a/b c"_s).toDouble(), 7.25); // QSettings reads what it wrote
        QVERIFY(!read.contains(u"reprise.v500"_s));
        QCOMPARE(read.value(u"reprise.v501"_s).toDouble(), 502.0);
    }

    // Megabytes of positions are not read on the window's thread: the file is set aside.
    void aFileTooLargeIsSetAside()
    {
        QTemporaryDir next;
        Profile::setFolder(next.path());
        const auto back = qScopeGuard([this] { Profile::setFolder(t->profile()); });
        const QByteArray text = "[General]\nreprise.x=5\n" + QByteArray(ResumeStore::maxBytes, '#') + '\n';
        writeFile(ResumeStore::file(), text);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"profile file of .* set aside"_s));
        QCOMPARE(ResumeStore::position(u"x"_s), 0.0);
        QFile aside(ResumeStore::file() + u".too-large"_s);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.size(), text.size());
        ResumeStore::save(u"y"_s, 3);
        QCOMPARE(ResumeStore::position(u"y"_s), 3.0);
    }

    // A link in the place of the file is replaced, the file it points to left as it was.
    void aLinkInThePlaceOfTheFileIsReplaced()
    {
        QTemporaryDir next;
        Profile::setFolder(next.path());
        const auto back = qScopeGuard([this] { Profile::setFolder(t->profile()); });
        const QString other = next.filePath(u"other.txt"_s);
        writeFile(other, "not positions\n");
        QVERIFY(QFile::link(other, ResumeStore::file()));
        ResumeStore::save(u"v"_s, 12);
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "not positions\n");
        QVERIFY(!QFileInfo(ResumeStore::file()).isSymLink());
        QCOMPARE(ResumeStore::position(u"v"_s), 12.0);
    }

    // A writer killed at random moments never leaves a broken or empty store.
    void storeSurvivesAKill()
    {
        ResumeStore::save(u"kept"_s, 42);
        for (int round = 0; round < 8; ++round) {
            QProcess writer;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"VELMORA_RESUME_WRITER"_s, t->profile());
            writer.setProcessEnvironment(env);
            writer.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(writer.waitForReadyRead(10000)); // it says when it writes
            QTest::qWait(5 + round * 7);
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(5000));
            QSettings read(ResumeStore::file(), QSettings::IniFormat);
            QCOMPARE(read.status(), QSettings::NoError);
            QCOMPARE(read.value(u"reprise.kept"_s).toDouble(), 42.0);
            QVERIFY(read.value(u"reprise.w"_s).toDouble() > 0);
        }
    }
};

// The writer of storeSurvivesAKill: new positions as fast as it can, until killed.
static int writeForever(const QString &profile)
{
    Profile::setFolder(profile);
    ResumeStore::save(u"w"_s, 1);
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    for (double t = 2;; t += 1)
        ResumeStore::save(u"w"_s, t);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("VELMORA_RESUME_WRITER")) {
        QCoreApplication app(argc, argv);
        return writeForever(qEnvironmentVariable("VELMORA_RESUME_WRITER"));
    }
    QCoreApplication app(argc, argv);
    ReplayResumeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "ReplayResumeTest.moc"

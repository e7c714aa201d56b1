// SPDX-License-Identifier: GPL-3.0-or-later
// `velmora replay` as a child process against the development service in this process.

#include "Site.h"
#include "TestService.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Runs the replay command as a child process and checks its exit code, its error text and the JSON
// lines it prints. One service, started and signed in once, serves all the tests; common() points
// the child at it, so the child's requests can be counted from here.
class ReplayCommandTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;

    QStringList common() const { return {u"replay"_qs, u"--origin"_qs, t->origin(), u"--profile"_qs, t->profile()}; }
    // trimmed() drops the final newline, which would otherwise add an empty object. Empty output
    // still gives one empty object, so first() and last() stay valid.
    static QList<QJsonObject> lines(const QByteArray &out)
    {
        QList<QJsonObject> list;
        for (const QByteArray &line : out.trimmed().split('\n'))
            list.append(QJsonDocument::fromJson(line).object());
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        t = std::make_unique<TestService>();
        t->signIn();
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no identifier") << QStringList{};
        QTest::newRow("two identifiers") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("seconds not a number") << QStringList{u"a"_qs, u"--seconds"_qs, u"x"_qs};
        QTest::newRow("seconds 0") << QStringList{u"a"_qs, u"--seconds"_qs, u"0"_qs};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const ProgramRun run = TestService::runProgram(common() + arguments);
        QCOMPARE(run.exit, 1);
        QVERIFY(run.err.startsWith("velmora replay: "));
    }

    void recordingPlaysThenStops()
    {
        const ProgramRun run = TestService::runProgram(common() + QStringList{u"rec-j1"_qs, u"--recording"_qs,
                                                                              u"--seconds"_qs, u"4"_qs});
        QCOMPARE(run.exit, 0);
        const QList<QJsonObject> out = lines(run.out);
        // The whole object is compared, so a missing or an added key fails as well.
        QCOMPARE(out.first(), (QJsonObject{{u"phase"_qs, u"opening"_qs}, {u"left"_qs, 0}, {u"meta"_qs, QString()},
                                          {u"error"_qs, QJsonValue::Null}, {u"position"_qs, 0}, {u"watched"_qs, 0}}));
        QCOMPARE(out.last()[u"phase"].toString(), u"play"_qs);
        QCOMPARE(out.last()[u"meta"].toString(), u"480p"_qs);
        QVERIFY(out.last()[u"position"].toDouble() > 0);
        // A recording has to play without a request for replay access.
        QCOMPARE(t->service().requests(u"/sys/replay_access.php"_qs).size(), 0);
    }

    void failureEndsTheRun()
    {
        const ProgramRun run = TestService::runProgram(common() + QStringList{u"nope"_qs, u"--recording"_qs});
        // A replay that is not found still exits with 0, unlike bad arguments, which give 1; the
        // failure is told in the last line. Without --seconds, the run has to end by itself.
        QCOMPARE(run.exit, 0);
        QCOMPARE(lines(run.out).last()[u"error"].toString(), u"Replay introuvable."_qs);
        QCOMPARE(lines(run.out).last()[u"phase"].toString(), u"failed"_qs);
    }
};

QTEST_GUILESS_MAIN(ReplayCommandTest)
#include "ReplayCommandTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// `velmora replay` as a child process against the development service in this process.

#include "ServiceFixture.h"
#include "Site.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Reads the states that the `replay` mode prints, one JSON object to a line, and checks mainly the
// first and the last of them. `common` builds the part of the command line that all runs share,
// with the fixture's own profile, and `lines` parses the output. The service must be started and
// the member signed in before any run.
class ReplayCommandTest : public ServiceFixture
{
    Q_OBJECT
    QStringList common() const { return {u"replay"_s, u"--origin"_s, t->origin(), u"--profile"_s, t->profile()}; }
    static QList<QJsonObject> lines(const QByteArray &out)
    {
        QList<QJsonObject> list;
        // A line that is no JSON object becomes an empty one, and an empty output gives a single
        // empty object, so `first` and `last` always have something to return.
        for (const QByteArray &line : out.trimmed().split('\n'))
            list.append(QJsonDocument::fromJson(line).object());
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startService();
        t->signIn();
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no identifier") << QStringList{};
        QTest::newRow("two identifiers") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("seconds not a number") << QStringList{u"a"_s, u"--seconds"_s, u"x"_s};
        QTest::newRow("seconds 0") << QStringList{u"a"_s, u"--seconds"_s, u"0"_s};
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
        const ProgramRun run =
            TestService::runProgram(common() + QStringList{u"rec-j1"_s, u"--recording"_s, u"--seconds"_s, u"4"_s});
        QCOMPARE(run.exit, 0);
        const QList<QJsonObject> out = lines(run.out);
        // The whole object is compared, so an added or missing key fails too; `error` has to be
        // present and null.
        QCOMPARE(out.first(),
                 (QJsonObject{{u"phase"_s, u"opening"_s},
                              {u"left"_s, 0},
                              {u"meta"_s, QString()},
                              {u"error"_s, QJsonValue::Null},
                              {u"position"_s, 0},
                              {u"watched"_s, 0}}));
        // The four seconds end the run while the replay is still playing, so the last phase is
        // "play" and not an ending.
        QCOMPARE(out.last()[u"phase"].toString(), u"play"_s);
        QCOMPARE(out.last()[u"meta"].toString(), u"480p"_s);
        QVERIFY(out.last()[u"position"].toDouble() > 0);
        // With `--recording` the access address is never asked. The count covers every run since
        // the service started, so a test that does ask for access has to come after this one.
        QCOMPARE(t->service().requests(u"/sys/replay_access.php"_s).size(), 0);
    }

    void failureEndsTheRun()
    {
        const ProgramRun run = TestService::runProgram(common() + QStringList{u"nope"_s, u"--recording"_s});
        // A replay that fails still exits with 0, unlike the `play` mode: the failure is told only
        // by the last state, in `phase` and `error`.
        QCOMPARE(run.exit, 0);
        QCOMPARE(lines(run.out).last()[u"error"].toString(), u"Replay introuvable."_s);
        QCOMPARE(lines(run.out).last()[u"phase"].toString(), u"failed"_s);
    }
};

QTEST_GUILESS_MAIN(ReplayCommandTest)
#include "ReplayCommandTest.moc"

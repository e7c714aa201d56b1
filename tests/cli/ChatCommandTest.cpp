// SPDX-License-Identifier: GPL-3.0-or-later
// `velmora chat` as a program against the development service.

#include "ServiceFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Signs a profile in through the `api` mode, then runs `chat` on the same folder, so the chat
// starts with that member's session. Its output is read as a series of JSON states, one to a line,
// and what it sent is looked up in the service's recorded requests. The bad command lines need no
// more than the exit status and the two streams.
class ChatCommandTest : public ServiceFixture
{
    Q_OBJECT
    QTemporaryDir profile;

    ProgramRun chat(const QStringList &args)
    {
        return TestService::runProgram(
            QStringList{u"chat"_s, u"--origin"_s, t->origin(), u"--profile"_s, profile.path()} + args);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The service has to run first, since the sign-in needs its origin.
        startService();
        QCOMPARE(TestService::runProgram(
                     {u"api"_s, u"--origin"_s, t->origin(), u"--profile"_s, profile.path(), u"/_dev/signin"_s})
                     .exit,
                 0);
    }

    void followsAndSends()
    {
        // The time limit is what ends the run; without it the test would have no moment at which
        // to read the output.
        const ProgramRun run = chat({u"--room"_s, u"pub"_s, u"--seconds"_s, u"2"_s, u"--send"_s, u"Bonsoir !"_s});
        QCOMPARE(run.exit, 0);
        // Without `trimmed`, the final line break would add an empty last piece and `lines.back()`
        // would not be the last state.
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QVERIFY(lines.size() >= 2);
        // The first line is the state before any answer: no message ids, no online count, no
        // status.
        QVERIFY2(lines.front().startsWith(R"({"channel":"pub","ids":[],"online":"","status":"","maxLen":200,)"),
                 lines.front().constData());
        QVERIFY(lines.back().endsWith(R"(,"answered":false})"));
        const QJsonObject last = QJsonDocument::fromJson(lines.back()).object();
        QVERIFY(!last[u"ids"].toArray().isEmpty());
        QCOMPARE(last[u"poll"][u"q"].toString(), u"Qui doit quitter la maison ?"_s);
        // Only neighbours are compared, since a state may rightly come back later.
        for (qsizetype i = 1; i < lines.size(); ++i)
            QVERIFY(lines[i] != lines[i - 1]); // a line only when something changed
        // Several requests can go to this address, so all are searched. A body that is not JSON
        // reads as an empty message and matches nothing.
        bool sent = false;
        for (const RecordedRequest &r : t->service().requests(u"/chat/api.php"_s))
            sent = sent || QJsonDocument::fromJson(r.body)[u"message"].toString() == u"Bonsoir !";
        QVERIFY(sent);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("seconds not a number") << QStringList{u"--seconds"_s, u"x"_s};
        QTest::newRow("seconds 0") << QStringList{u"--seconds"_s, u"0"_s};
        // A room is named with `--room`; a bare word is refused.
        QTest::newRow("argument") << QStringList{u"pub"_s};
        QTest::newRow("unknown option") << QStringList{u"--salon"_s, u"pub"_s};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const ProgramRun run = chat(args);
        QCOMPARE(run.exit, 1);
        // The arguments are judged before the first state is printed.
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.startsWith("velmora chat: "));
    }
};

QTEST_GUILESS_MAIN(ChatCommandTest)
#include "ChatCommandTest.moc"

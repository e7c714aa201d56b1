// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the `api` mode as a child process and judges it from three sides: the exit status, the two
// output streams and the requests the service recorded. The statuses told apart are 0 for an
// answer, 1 for a usage error, 2 for a refusal by the service and 3 for a lost connection. The
// service is reset before each test, but the profile folder is shared by the whole class, so
// cookies written by one run are there for the next.
class ApiCommandTest : public ServiceFixture
{
    Q_OBJECT
    QTemporaryDir profile;

    // Runs `velmora api` with the test service and profile.
    ProgramRun api(const QStringList &args)
    {
        // The caller's arguments come last so that a test can give `--profile` or `--origin` a
        // second time; the refusal test and the "bad origin" row count on the later value being
        // used.
        return TestService::runProgram(QStringList{u"api"_s, u"--origin"_s, t->origin(), u"--profile"_s, profile.path()}
                                       + args);
    }

private Q_SLOTS:
    void initTestCase() { startService(); }
    // Runs before each data row too, so `usageErrors` can demand that no request at all was
    // recorded.
    void init() { service().reset(); }

    void cookiesPersistBetweenCalls()
    {
        // Must come before the sign-in, while the profile is still empty. The three calls are
        // separate processes, so only the profile folder can carry the session from the second to
        // the third.
        QCOMPARE(api({u"/api/v1/me.php"_s}).out, "{\"logged\":false,\"ok\":true}\n");
        QCOMPARE(api({u"/_dev/signin"_s}).exit, 0);
        const ProgramRun me = api({u"/api/v1/me.php"_s});
        QCOMPARE(me.exit, 0);
        QVERIFY(me.out.startsWith("{\"logged\":true,"));
        QVERIFY(me.out.endsWith("}\n"));
        QCOMPARE(me.out.count('\n'), 1);
    }

    void refusalIsOneLineWithExit2()
    {
        // An empty profile has no session, whatever earlier tests left in the shared one.
        QTemporaryDir other;
        const ProgramRun r = api({u"/sys/friends.php"_s, u"--profile"_s, other.path()});
        QCOMPARE(r.exit, 2);
        QCOMPARE(r.out, "{\"code\":\"login\",\"status\":401,\"text\":\"Connecte-toi pour continuer.\"}\n");
    }

    void transportFailureGoesToStderrWithExit3()
    {
        service().standing(u"/t"_s, Scripted::drop());
        const ProgramRun r = api({u"/t"_s});
        QCOMPARE(r.exit, 3);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
        // A recorded request proves that the status 3 comes from the lost answer, not from a
        // service that was never reached.
        QVERIFY(!service().requests(u"/t"_s).isEmpty());
    }

    void nonJsonAnswerPrintsNull()
    {
        service().script(u"/page"_s, {Scripted::with(Reply::html(u"<p>x</p>"_s))});
        QCOMPARE(api({u"/page"_s}).out, "null\n");
    }

    void bodiesFormsAndUploadsReachTheService()
    {
        // An empty `--body` must still make a POST: the option's presence decides, not its
        // content.
        api({u"/sys/live_free_tick.php"_s, u"--body"_s, u""_s});
        RecordedRequest r = service().requests().last();
        QCOMPARE(r.method, u"POST"_s);
        QVERIFY(r.body.isEmpty());

        api({u"/sys/live_free_tick.php"_s, u"--body"_s, u"{\"s\":30}"_s, u"--type"_s, u"application/json"_s,
             u"--referer"_s, u"https://example.fr/live"_s});
        r = service().requests().last();
        QCOMPARE(r.body, "{\"s\":30}");
        QCOMPARE(r.header("Content-Type"), "application/json");
        QCOMPARE(r.header("Referer"), "https://example.fr/live");

        // Only the first "=" splits a pair: "msg=a b=c" is the name "msg" and the value "a b=c",
        // sent as "a%20b%3Dc".
        api({u"/sys/dm.php"_s, u"--form"_s, u"a=send"_s, u"--form"_s, u"msg=a b=c"_s});
        QCOMPARE(service().requests().last().body, "a=send&msg=a%20b%3Dc");

        QTemporaryDir dir;
        QFile photo(dir.filePath(u"p.jpg"_s));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("JPEG");
        // Closing flushes the buffered bytes to disk before the child process reads the file.
        photo.close();
        api({u"/api/v1/tickets.php"_s, u"--field"_s, u"subject=Salut"_s, u"--upload"_s, photo.fileName()});
        r = service().requests().last();
        QVERIFY(r.body.contains("name=\"subject\"\r\n\r\nSalut\r\n"));
        QVERIFY(r.body.contains("filename=\"p.jpg\"\r\nContent-Type: application/octet-stream\r\n\r\nJPEG\r\n"));
    }

    void socialPostsCarryTheToken()
    {
        api({u"/_dev/signin"_s});
        const ProgramRun r =
            api({u"/sys/friends.php"_s, u"--social"_s, u"--form"_s, u"a=add"_s, u"--form"_s, u"to=Lou"_s});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.contains("Demande envoy"));
        // The token leads the body although the command line gave only `a` and `to`.
        QVERIFY(service().requests().last().body.startsWith("csrf="));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no path") << QStringList();
        QTest::newRow("relative path") << QStringList{u"api/v1/me.php"_s};
        QTest::newRow("two paths") << QStringList{u"/a"_s, u"/b"_s};
        QTest::newRow("pair without =") << QStringList{u"/a"_s, u"--form"_s, u"a"_s};
        QTest::newRow("form and body") << QStringList{u"/a"_s, u"--form"_s, u"a=1"_s, u"--body"_s, u"x"_s};
        QTest::newRow("bad origin") << QStringList{u"/a"_s, u"--origin"_s, u"ftp://x"_s};
        // Sent as it stands, the break would end the Referer line and start a header of its own,
        // so the value is refused before any request.
        QTest::newRow("line break in the referer")
            << QStringList{u"/a"_s, u"--referer"_s, u"https://x/\r\nX-Injected: 1"_s};
        QTest::newRow("line break in the type")
            << QStringList{u"/a"_s, u"--body"_s, u"x"_s, u"--type"_s, u"text/plain\nX-Injected: 1"_s};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const ProgramRun r = api(args);
        QCOMPARE(r.exit, 1);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(service().requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ApiCommandTest)
#include "ApiCommandTest.moc"

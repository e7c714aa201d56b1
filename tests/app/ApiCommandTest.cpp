/*
 * Runs the api command against a test service and checks both ends: the exit code and output the
 * caller sees, and the requests the service recorded. One service lasts for the whole run and is
 * reset before each test, while the profile directory stays, so cookies pass from call to call.
 * Most tests script or prepare an answer, run the command, then look at its result or at the last
 * request.
 */
#include "TestService.h"

#include <QTemporaryDir>
#include <QTest>

// The exit codes pinned here are 0 for success, 1 for a usage error, 2 for a refusal by the
// service and 3 for a failed transport.
class ApiCommandTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;
    // Shared by the tests and not cleared by init().
    QTemporaryDir profile;

    DevService &service() { return t->service(); }

    // Runs `velmora api` with the test service and profile.
    ProgramRun api(const QStringList &args)
    {
        // The caller's arguments come last, so a test can repeat --profile or --origin, and the
        // repeated value must win.
        return TestService::runProgram(QStringList{u"api"_qs, u"--origin"_qs, t->origin(), u"--profile"_qs, profile.path()}
                                       + args);
    }

private Q_SLOTS:
    void initTestCase() { t = std::make_unique<TestService>(); }
    void init() { service().reset(); }

    void cookiesPersistBetweenCalls()
    {
        // Expects a signed-out profile, so this has to run before a test that signs the shared one
        // in.
        QCOMPARE(api({u"/api/v1/me.php"_qs}).out, "{\"logged\":false,\"ok\":true}\n");
        QCOMPARE(api({u"/_dev/signin"_qs}).exit, 0);
        const ProgramRun me = api({u"/api/v1/me.php"_qs});
        QCOMPARE(me.exit, 0);
        QVERIFY(me.out.startsWith("{\"logged\":true,"));
        QVERIFY(me.out.endsWith("}\n"));
        QCOMPARE(me.out.count('\n'), 1);
    }

    void refusalIsOneLineWithExit2()
    {
        // An empty profile has no cookies, so the service asks for a login. The refusal still goes
        // to standard output.
        QTemporaryDir other;
        const ProgramRun r = api({u"/sys/friends.php"_qs, u"--profile"_qs, other.path()});
        QCOMPARE(r.exit, 2);
        QCOMPARE(r.out, "{\"code\":\"login\",\"status\":401,\"text\":\"Connecte-toi pour continuer.\"}\n");
    }

    void transportFailureGoesToStderrWithExit3()
    {
        service().script(u"/t"_qs, {Scripted::drop()});
        const ProgramRun r = api({u"/t"_qs});
        QCOMPARE(r.exit, 3);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
        // One request means that the command doesn't try again after a dropped connection.
        QCOMPARE(service().requests(u"/t"_qs).size(), 1);
    }

    void nonJsonAnswerPrintsNull()
    {
        service().script(u"/page"_qs, {Scripted::with(Reply::html(u"<p>x</p>"_qs))});
        QCOMPARE(api({u"/page"_qs}).out, "null\n");
    }

    void bodiesFormsAndUploadsReachTheService()
    {
        // An empty --body still makes the request a POST.
        api({u"/sys/live_free_tick.php"_qs, u"--body"_qs, u""_qs});
        RecordedRequest r = service().requests().last();
        QCOMPARE(r.method, u"POST"_qs);
        QVERIFY(r.body.isEmpty());

        api({u"/sys/live_free_tick.php"_qs, u"--body"_qs, u"{\"s\":30}"_qs, u"--type"_qs, u"application/json"_qs,
             u"--referer"_qs, u"https://example.fr/live"_qs});
        r = service().requests().last();
        QCOMPARE(r.body, "{\"s\":30}");
        QCOMPARE(r.header("Content-Type"), "application/json");
        QCOMPARE(r.header("Referer"), "https://example.fr/live");

        api({u"/sys/dm.php"_qs, u"--form"_qs, u"a=send"_qs, u"--form"_qs, u"msg=a b=c"_qs});
        // A pair is split at its first equals sign. The later one belongs to the value and becomes
        // %3D, and a space becomes %20, not a plus.
        QCOMPARE(service().requests().last().body, "a=send&msg=a%20b%3Dc");

        QTemporaryDir dir;
        QFile photo(dir.filePath(u"p.jpg"_qs));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("JPEG");
        // Closing writes the bytes to disk before the command reads the file.
        photo.close();
        api({u"/api/v1/tickets.php"_qs, u"--field"_qs, u"subject=Salut"_qs, u"--upload"_qs, photo.fileName()});
        r = service().requests().last();
        QVERIFY(r.body.contains("name=\"subject\"\r\n\r\nSalut\r\n"));
        // The part carries the bare file name without its directory, and a general type whatever
        // the extension.
        QVERIFY(r.body.contains("filename=\"p.jpg\"\r\nContent-Type: application/octet-stream\r\n\r\nJPEG\r\n"));
    }

    void socialPostsCarryTheToken()
    {
        api({u"/_dev/signin"_qs});
        const ProgramRun r = api({u"/sys/friends.php"_qs, u"--social"_qs, u"--form"_qs, u"a=add"_qs, u"--form"_qs, u"to=Lou"_qs});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.contains("Demande envoy"));
        // The test passes no token: the command adds it itself, ahead of the given pairs.
        QVERIFY(service().requests().last().body.startsWith("csrf="));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no path") << QStringList();
        QTest::newRow("relative path") << QStringList{u"api/v1/me.php"_qs};
        QTest::newRow("two paths") << QStringList{u"/a"_qs, u"/b"_qs};
        QTest::newRow("pair without =") << QStringList{u"/a"_qs, u"--form"_qs, u"a"_qs};
        QTest::newRow("form and body") << QStringList{u"/a"_qs, u"--form"_qs, u"a=1"_qs, u"--body"_qs, u"x"_qs};
        QTest::newRow("bad origin") << QStringList{u"/a"_qs, u"--origin"_qs, u"ftp://x"_qs};
        // A line break would end the header and begin another one, so such values are refused
        // before sending.
        QTest::newRow("line break in the referer")
            << QStringList{u"/a"_qs, u"--referer"_qs, u"https://x/\r\nX-Injected: 1"_qs};
        QTest::newRow("line break in the type")
            << QStringList{u"/a"_qs, u"--body"_qs, u"x"_qs, u"--type"_qs, u"text/plain\nX-Injected: 1"_qs};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const ProgramRun r = api(args);
        QCOMPARE(r.exit, 1);
        QVERIFY(!r.err.isEmpty());
        // init() also runs before each data row, so an empty list proves that this row sent
        // nothing.
        QVERIFY(service().requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ApiCommandTest)
#include "ApiCommandTest.moc"

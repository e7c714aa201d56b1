// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"
#include "CookieJar.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the HTTP client against a local scripted service and checks both ends: the request the
// service recorded and the Answer the caller got. The helpers here block on a coroutine until it
// finishes, so a test reads as plain steps: script a path, make the call, look at the last
// request. An Answer ends in one of three ways, which the tests keep apart: success, an error the
// service stated, or a transport failure without a usable answer. The origin, the cookie jar and
// the clock scale are shared by all calls, so tests that change the origin or the clock put it
// back.
Answer call(QCoro::Task<Answer> task)
{
    return QCoro::waitFor(std::move(task));
}

// Passes no body at all, which is what makes the call a GET; an empty body would make it a POST.
Answer get(const QString &path)
{
    return call(Site::api(path));
}

// Gives an empty array when the request was not multipart, so a wrong content type shows up as a
// failed match of the boundary.
QByteArray boundaryOf(const RecordedRequest &r)
{
    const QByteArray type = r.header("Content-Type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    return type.startsWith(prefix) ? type.mid(prefix.size()) : QByteArray();
}

// Present even when empty.
bool hasHeader(const RecordedRequest &r, QByteArrayView name)
{
    // A header missing and a header sent empty look the same through RecordedRequest::header, so
    // the list itself is searched. Names are compared without regard to case, as HTTP defines
    // them.
    return std::any_of(r.headers.begin(), r.headers.end(),
                       [&](const auto &header) { return name.compare(header.first, Qt::CaseInsensitive) == 0; });
}

} // namespace

// The tests share one service, started once. The helper last() needs at least one recorded
// request, so it is called only after a call that should have reached the service.
class SiteTest : public ServiceFixture
{
    Q_OBJECT
    RecordedRequest last() { return service().requests().last(); }

private Q_SLOTS:
    void initTestCase() { startService(); }
    // QtTest runs this before each test function and before each row of its data. Tests that count
    // requests from zero, or expect to begin signed out, depend on it.
    void init() { freshStart(false); }

    void sendsTheIdentityHeaders()
    {
        get(u"/api/v1/me.php"_s);
        const RecordedRequest r = last();
        QCOMPARE(r.method, u"GET"_s);
        QCOMPARE(r.header("X-VL-App"), "mac-1.0.0");
        QCOMPARE(r.header("Accept"), "application/json");
        QCOMPARE(r.header("User-Agent"),
                 "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                 "Version/18.0 Safari/605.1.15 VelmoraApp/1.0.0");
        // A call that names no referer gets the origin with a slash after it; aBodyMakesAPost
        // shows a caller's own value taking its place.
        QCOMPARE(r.header("Referer"), (t->origin() + u'/').toUtf8());
        QCOMPARE(r.header("Content-Type"), QByteArray());
        QVERIFY(!hasHeader(r, "Content-Length"));
        QVERIFY(r.body.isEmpty());
    }

    void aBodyMakesAPost()
    {
        // An empty QByteArray is still a body, unlike std::nullopt. It gives a POST with a length
        // of 0, and no content type as none was named.
        call(Site::api(u"/sys/live_free_tick.php"_s, QByteArray()));
        QCOMPARE(last().method, u"POST"_s);
        QCOMPARE(last().header("Content-Length"), "0");
        QCOMPARE(last().header("Content-Type"), QByteArray());

        call(Site::api(u"/sys/live_free_tick.php"_s, QByteArray("{\"s\":30}"), u"application/json"_s,
                       u"https://example.fr/live"_s));
        QCOMPARE(last().body, "{\"s\":30}");
        QCOMPARE(last().header("Content-Type"), "application/json");
        QCOMPARE(last().header("Referer"), "https://example.fr/live");
    }

    void rawLettersInAPathAreEscaped()
    {
        get(u"/api/v1/replays.php?p=%20&mois=é"_s);
        // The %20 already in the path must not become %2520, while the raw é turns into its two
        // UTF-8 bytes, %C3%A9.
        QCOMPARE(last().query, u"p=%20&mois=%C3%A9"_s);
    }

    // The rows fix what counts as a refusal. A status outside success is one, even with ok true in
    // the body. With status 200 it takes an ok that is present and false, "0" or empty; a missing
    // or null ok, an array or a page of HTML is a success.
    void successAndRefusal_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const auto json = [](const char *body, int status) { return Reply::bytes(body, "application/json", status); };
        QTest::newRow("200 ok true") << json("{\"ok\":true}", 200) << true << QString() << QString();
        QTest::newRow("200 without ok") << json("{\"a\":1}", 200) << true << QString() << QString();
        QTest::newRow("200 ok null") << json("{\"ok\":null}", 200) << true << QString() << QString();
        QTest::newRow("200 ok \"1\"") << json("{\"ok\":\"1\"}", 200) << true << QString() << QString();
        QTest::newRow("200 array") << json("[1,2]", 200) << true << QString() << QString();
        QTest::newRow("200 html") << Reply::html(u"<p>Maintenance</p>"_s) << true << QString() << QString();
        QTest::newRow("200 ok \"0\"") << json("{\"ok\":\"0\"}", 200) << false << u"http_200"_s
                                      << u"Réessaie dans un instant."_s;
        QTest::newRow("200 ok \"\"") << json("{\"ok\":\"\"}", 200) << false << u"http_200"_s
                                     << u"Réessaie dans un instant."_s;
        QTest::newRow("200 ok false csrf")
            << json("{\"ok\":false,\"error\":\"csrf\"}", 200) << false << u"csrf"_s << u"csrf"_s;
        QTest::newRow("403 ok true") << json("{\"ok\":true}", 403) << false << u"http_403"_s
                                     << u"Réessaie dans un instant."_s;
        QTest::newRow("500 html") << Reply::html(u"<h1>Erreur</h1>"_s, 500) << false << u"http_500"_s
                                  << u"Réessaie dans un instant."_s;
        QTest::newRow("503 message") << json("{\"message\":\"Maintenance en cours\"}", 503) << false << u"http_503"_s
                                     << u"Maintenance en cours"_s;
        // An error that is not a string gives an empty code, not http_400: that form is used when
        // the body has no error field. The text falls back to the general sentence.
        QTest::newRow("400 error object")
            << json("{\"ok\":false,\"error\":{\"a\":1}}", 400) << false << QString() << u"Réessaie dans un instant."_s;
        QTest::newRow("429 error code") << json("{\"error\":\"too_many_devices\"}", 429) << false
                                        << u"too_many_devices"_s << u"too_many_devices"_s;
    }
    void successAndRefusal()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QFETCH(QString, text);
        service().script(u"/t"_s, {Scripted::with(reply)});
        const Answer a = get(u"/t"_s);
        QVERIFY(a.failure.isEmpty());
        QCOMPARE(a.ok(), ok);
        if (ok) {
            // The body is compared byte for byte with the JSON written out again, so the bodies of
            // the successful rows must be spelled as json() spells them, without spaces. HTML
            // leaves no JSON, which is written as null.
            QCOMPARE(a.json.json(), reply.body.startsWith('<') ? QByteArray("null") : reply.body);
            return;
        }
        QCOMPARE(a.error->status, reply.status);
        QCOMPARE(a.error->code, code);
        QCOMPARE(a.error->text(), text);
        // An error keeps the JSON the service sent with it, so a caller can read further fields;
        // after an HTML error page there is none.
        QCOMPARE(a.error->data.absent(), reply.body.startsWith('<'));
    }

    void redirectsAreFollowed()
    {
        service().script(u"/api/v1/me.php"_s,
                         {Scripted::with(Reply::html({}, 302).withHeader("Location", "/login.php"))});
        service().script(u"/login.php"_s, {Scripted::with(Reply::html(u"<form>…</form>"_s))});
        const Answer a = get(u"/api/v1/me.php"_s);
        QVERIFY(a.ok());
        // A signed-out call that ends on the sign-in page is a success by its status. The absent
        // JSON is what tells the caller that this was not the answer asked for.
        QVERIFY(a.json.absent());
        QCOMPARE(last().path, u"/login.php"_s);
    }

    // A cookie goes only where the jar sends it: a redirect to another host (here "localhost" for
    // the service at 127.0.0.1) carries none of the service's cookies.
    void redirectsCarryOnlyTheCookiesOfEachHop_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("method");
        // 302 turns a post into a GET without its body, while 307 and 308 repeat the method and
        // the body. The host decides separately whether the session goes along.
        QTest::newRow("302 to another host") << 302 << false << u"localhost"_s << u"GET"_s;
        QTest::newRow("307 post to another host") << 307 << true << u"localhost"_s << u"POST"_s;
        QTest::newRow("302 post becomes a get") << 302 << true << u"127.0.0.1"_s << u"GET"_s;
        QTest::newRow("308 on the service") << 308 << true << u"127.0.0.1"_s << u"POST"_s;
    }
    void redirectsCarryOnlyTheCookiesOfEachHop()
    {
        QFETCH(int, status);
        QFETCH(bool, post);
        QFETCH(QString, host);
        QFETCH(QString, method);
        t->signIn();
        QUrl target(t->origin() + u"/api/v1/me.php"_s);
        target.setHost(host);
        service().script(u"/t"_s, {Scripted::with(Reply::html({}, status).withHeader("Location", target.toEncoded()))});
        const Answer a = call(Site::api(u"/t"_s, post ? std::optional(QByteArray("x=1")) : std::nullopt));
        QVERIFY2(a.ok(), qPrintable(a.failure));
        const RecordedRequest hop = last();
        QCOMPARE(hop.path, u"/api/v1/me.php"_s);
        QCOMPARE(hop.method, method);
        QCOMPARE(hop.body, method == u"POST" ? QByteArray("x=1") : QByteArray());
        // The body headers have to go along with the body: a GET made from a post must not
        // announce the length of the old one.
        QCOMPARE(hasHeader(hop, "Content-Length"), method == u"POST");
        QCOMPARE(hop.cookie("VLSESS").isEmpty(), host != u"127.0.0.1");
        QCOMPARE(a.json[u"logged"].b(), host == u"127.0.0.1");
        QCOMPARE(service().requests(u"/t"_s).size(), 1);
    }

    // A service that closes every connection unanswered is a failure the member is told. A post
    // goes out once, though Qt's client would send it again when its connection closes before the
    // answer; a GET may go out once more, as from a browser, and no more than that.
    void failuresWithoutAnAnswer()
    {
        service().standing(u"/t"_s, Scripted::drop());
        for (const bool post : {false, true}) {
            const Answer a = call(Site::api(u"/t"_s, post ? std::optional(QByteArray("tick")) : std::nullopt));
            QVERIFY(!a.ok());
            // The error holds what a service answered. Here nothing was answered, so it stays
            // empty and failure gives the reason, while text() has the sentence meant for the
            // member.
            QVERIFY(!a.error);
            QVERIFY(!a.failure.isEmpty());
            QCOMPARE(a.text(), u"Vérifie ta connexion, puis réessaie."_s);
            const qsizetype sent = service().requests(u"/t"_s).size();
            // The post must be seen exactly once, since repeating it could repeat its effect. For
            // the GET, one to three arrivals are accepted. The count is cleared afterwards so that
            // the second round starts from zero.
            QVERIFY2(post ? sent == 1 : sent >= 1 && sent <= 3, qPrintable(QString::number(sent)));
            service().clearRequests();
        }

        // A path that would leave the service is refused before anything is sent.
        for (const QString &path : {u"@evil.example/x"_s, u"x"_s, QString()}) {
            service().clearRequests();
            // Placed directly behind the origin, "@evil.example/x" would turn the service's
            // address into user information and evil.example into the host. A path therefore has
            // to begin with a slash, which the bare "x" and the empty string lack as well.
            const Answer a = get(path);
            QVERIFY2(!a.failure.isEmpty(), qPrintable(path));
            QVERIFY(service().requests().isEmpty());
        }
    }

    // Answers that end without a whole, trusted body are transport failures, never a success.
    void brokenAnswersFail_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("why");
        // The padding makes the body longer than 1000 bytes, so a cut after 100 falls well before
        // the end.
        const Reply ok = Reply::json(QJsonObject{{u"ok"_s, true}, {u"pad"_s, QString(1000, u'x')}});
        // 16 << 20 is 16,777,216, so one more asks for the smallest answer that is over the limit.
        QTest::newRow("over 16 MiB") << Scripted::with(
            Reply::bytes(Scripted::hugeJson((16 << 20) + 1), "application/json"))
                                     << u"answer over"_s;
        QTest::newRow("deflate bomb") << Scripted::with(Scripted::deflateBomb()) << QString();
        QTest::newRow("cut before its length") << Scripted::cut(ok, 100) << QString();
        QTest::newRow("redirect to a file")
            << Scripted::with(Reply::html({}, 302).withHeader("Location", "file:///etc/passwd"))
            << u"redirect refused"_s;
        QTest::newRow("redirect to ftp") << Scripted::with(Reply::html({}, 302).withHeader("Location", "ftp://x/"))
                                         << u"redirect refused"_s;
    }
    void brokenAnswersFail()
    {
        QFETCH(Scripted, answer);
        QFETCH(QString, why);
        service().script(u"/t"_s, {answer});
        const Answer a = get(u"/t"_s);
        QVERIFY(!a.error);
        // Rows without a fixed wording have an empty why, which any text contains. The second
        // condition is what still demands a reason from them.
        QVERIFY2(a.failure.contains(why) && !a.failure.isEmpty(), qPrintable(a.failure));
        QCOMPARE(a.text(), u"Vérifie ta connexion, puis réessaie."_s);
    }

    // A server that drips its answer restarts the inactivity time-out with every byte; the call's
    // deadline still ends it (a minute, here on a clock a thousand times faster).
    void aDrippingAnswerMeetsTheDeadline()
    {
        Clock::instance().setScale(1000);
        // The guard resets the clock even when a check below fails and returns early; otherwise
        // later tests would run with deadlines a thousand times too short.
        const auto restore = qScopeGuard([] { Clock::instance().setScale(1); });
        service().script(u"/t"_s, {Scripted::drip(Reply::json(QJsonObject{{u"pad"_s, QString(200, u'x')}}), 20)});
        QElapsedTimer elapsed;
        elapsed.start();
        const Answer a = get(u"/t"_s);
        QCOMPARE(a.failure, u"timed out"_s);
        // QElapsedTimer measures real time, not the scaled clock. The minute shrinks to about 60
        // ms, so three seconds leave ample room for a slow machine.
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    }

    void stoppingTheOwnerAbortsTheCall()
    {
        service().script(u"/slow"_s, {Scripted::delay(60'000)});
        QObject owner;
        Tasks tasks(&owner);
        std::optional<Answer> answer;
        QCoro::connect(Site::api(u"/slow"_s, std::nullopt, {}, {}, tasks.token()), &owner,
                       [&answer](const Answer &a) { answer = a; });
        // Waits until the service has the request, so the stop meets a call under way. The answer
        // is held back for a minute and cannot arrive first.
        QTRY_COMPARE(service().requests(u"/slow"_s).size(), 1);
        tasks.stop();
        // No event loop runs between the stop and this check, so the cancelled answer has to be
        // delivered from within stop() itself.
        QVERIFY(answer.has_value());
        QCOMPARE(answer->failure, u"cancelled"_s);
    }

    // Stopped before the request has left: Qt 6.4 may still send it when the reply starts, and then
    // ends it a second time, which must reach nobody.
    void stoppingBeforeTheRequestLeaves()
    {
        auto tasks = std::make_unique<Tasks>(nullptr);
        int answers = 0;
        QCoro::connect(Site::api(u"/api/v1/me.php"_s, std::nullopt, {}, {}, tasks->token()), tasks.get(),
                       [&answers](const Answer &) { ++answers; });
        // The event loop has not run since the call was made, so the request is still waiting to
        // leave. The one answer counted below must come from stop().
        tasks->stop();
        QCOMPARE(answers, 1);
        // A call made after it is answered after it: by then a stray second end has come and gone.
        QVERIFY(QCoro::waitFor(Site::api(u"/api/v1/me.php"_s)).ok());
        QCOMPARE(answers, 1);
    }

    void formSendsEncodedFields()
    {
        call(Site::form(u"/sys/dm.php"_s, {{u"msg"_s, u"a b&c=é"_s}, {u"to"_s, u"Zoé"_s}}));
        QCOMPARE(last().method, u"POST"_s);
        QCOMPARE(last().header("Content-Type"), "application/x-www-form-urlencoded");
        QCOMPARE(last().header("Referer"), (t->origin() + u'/').toUtf8());
        // Spaces become %20, not a plus sign, and the separators & and = inside a value are
        // escaped so that they cannot end it. Letters such as é go out as plain UTF-8 bytes, and
        // the fields keep their order.
        QCOMPARE(last().body, QByteArray("msg=a%20b%26c%3D\xC3\xA9&to=Zo\xC3\xA9"));
    }

    void uploadLaysOutTheMultipartBody()
    {
        call(Site::upload(u"/api/v1/tickets.php"_s, {}, {{u"subject"_s, u"Écran noir"_s}, {u"a"_s, u"new"_s}}));
        QByteArray b = boundaryOf(last());
        // The boundary is vl followed by a UUID in capitals. The exact value changes with each
        // call, so the test checks its shape and then builds the expected body around the one
        // received.
        QVERIFY(QRegularExpression(u"^vl[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                    .match(QString::fromLatin1(b))
                    .hasMatch());
        // The literal is broken after \x89 because a hex escape takes in every hex digit that
        // follows, and the c of "cran" is one. The same holds for the file name further down.
        QCOMPARE(last().body,
                 "--" + b
                     + "\r\nContent-Disposition: form-data; name=\"subject\"\r\n\r\n"
                       "\xC3\x89"
                       "cran noir\r\n"
                       "--"
                     + b
                     + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nnew\r\n"
                       "--"
                     + b + "--\r\n");

        QTemporaryDir dir;
        // The names test two hard cases for the header: a letter outside ASCII with a space, and a
        // double quote, which would end the quoted file name early if sent as it is.
        const QString one = dir.filePath(u"écran 1.png"_s), two = dir.filePath(u"log\".txt"_s);
        // The first file holds a zero byte, so its length of 8 is given explicitly; without it the
        // array would end at the zero. The upload must carry all 8 bytes.
        for (const auto &[path, bytes] :
             {std::pair{one, QByteArray("\x89PNG\r\n\0x", 8)}, std::pair{two, QByteArray("ok")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        call(Site::upload(u"/api/v1/tickets.php"_s, {one, two}, {{u"msg"_s, u"voir"_s}}));
        const QByteArray first = b;
        b = boundaryOf(last());
        QVERIFY(b != first); // fresh for every call
        // Fields come before files, and each file is a part named photos[], in the order given.
        // The quote in the second name arrives as %22, while é stays in UTF-8.
        QCOMPARE(last().body,
                 "--" + b
                     + "\r\nContent-Disposition: form-data; name=\"msg\"\r\n\r\nvoir\r\n"
                       "--"
                     + b
                     + "\r\nContent-Disposition: form-data; name=\"photos[]\"; filename=\"\xC3\xA9"
                       "cran 1.png\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n"
                     + QByteArray("\x89PNG\r\n\0x", 8)
                     + "\r\n"
                       "--"
                     + b
                     + "\r\nContent-Disposition: form-data; name=\"photos[]\"; filename=\"log%22.txt\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\nok\r\n"
                       "--"
                     + b + "--\r\n");
    }

    // Only regular files within the screens' limit are sent; a pipe or a device is never read to
    // its (absent) end.
    void unreadablePhotoSendsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("sent");
        QTest::newRow("missing") << u"missing"_s << false;
        QTest::newRow("pipe") << u"pipe"_s << false;
        QTest::newRow("endless device") << u"device"_s << false;
        QTest::newRow("one byte over 5 MiB") << u"over"_s << false;
        QTest::newRow("5 MiB") << u"limit"_s << true;
    }
    void unreadablePhotoSendsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, sent);
        QTemporaryDir dir;
        QString path = dir.filePath(kind);
        if (kind == u"missing")
            path = u"/nonexistent/photo.jpg"_s;
        else if (kind == u"device")
            path = u"/dev/zero"_s;
        else if (kind == u"pipe")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The comparison counts as 0 or 1, so "limit" is exactly the largest size allowed and
            // "over" one byte more. Resizing sets the size without writing 5 MiB.
            QVERIFY(f.resize(Site::maxPhotoBytes + (kind == u"over")));
        }
        const Answer a = call(Site::upload(u"/api/v1/tickets.php"_s, {path}, {}));
        QCOMPARE(service().requests().size(), int(sent));
        // The failure names the path, so that the member can tell which photo was the trouble.
        if (!sent)
            QVERIFY2(a.failure.contains(path), qPrintable(a.failure));
    }

    void absoluteLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        // QtTest fills the table before init() runs for its rows, so the expected links hold only
        // while the service keeps the same origin from one test to the next.
        const QString o = t->origin();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("leading slash") << u"/avatars/a.png"_s << o + u"/avatars/a.png";
        QTest::newRow("no slash") << u"avatars/a.png"_s << o + u"/avatars/a.png";
        QTest::newRow("absolute") << u"https://cdn.example/a.png"_s << u"https://cdn.example/a.png"_s;
        QTest::newRow("upper case scheme") << u"HTTP://cdn.example/a.png"_s << u"HTTP://cdn.example/a.png"_s;
        // A link counts as absolute when it begins with http in either case, with no look at what
        // follows, so this one is left as it is. Two leading slashes, in the next row, are not
        // read as another host: the origin goes in front as for a path.
        QTest::newRow("begins with http") << u"httpdocs/a.png"_s << u"httpdocs/a.png"_s;
        QTest::newRow("two slashes") << u"//cdn.example/a.png"_s << o + u"//cdn.example/a.png";
    }
    void absoluteLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        QCOMPARE(Site::abs(link), expected);
    }

    void cookiesCarryTheMemberAndClearingKeepsOtherSites()
    {
        QVERIFY(!get(u"/api/v1/me.php"_s).json[u"logged"].b());
        t->signIn();
        // Site::cookies() gives the service's own cookies, while Site::jar().all() further down
        // gives those of other sites too. The test needs both views to tell clearing from
        // emptying.
        QCOMPARE(Site::cookies().size(), 1);
        QCOMPARE(Site::cookies().front().name(), "VLSESS");
        QVERIFY(get(u"/api/v1/me.php"_s).json[u"logged"].b());

        // Another host of the loopback network is another site, whatever its address begins with.
        for (const QString &domain : {u"ads.example"_s, u"127.0.0.2"_s}) {
            QNetworkCookie other("tracker", "1");
            other.setDomain(domain);
            other.setPath(u"/"_s);
            Site::jar().insertCookie(other);
        }
        Site::clearCookies();
        QVERIFY(Site::cookies().isEmpty());
        QCOMPARE(Site::jar().all().size(), 2);
        QVERIFY(!get(u"/api/v1/me.php"_s).json[u"logged"].b());
    }

    void originSettings_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain");
        QTest::newRow("https host") << u"https://www.velmora.fr"_s << u"https://www.velmora.fr"_s << u"www.velmora.fr"_s
                                    << u"velmora.fr"_s;
        QTest::newRow("trailing slash") << u"https://velmora.fr/"_s << u"https://velmora.fr"_s << u"velmora.fr"_s
                                        << u"velmora.fr"_s;
        // The domain is the public suffix plus one label. co.uk is a suffix of two labels, so
        // three have to be kept; cutting to the last two would give co.uk itself.
        QTest::newRow("two-label suffix") << u"https://live.velmora.co.uk"_s << u"https://live.velmora.co.uk"_s
                                          << u"live.velmora.co.uk"_s << u"velmora.co.uk"_s;
        // An address has no parent domain, so the whole of it is the domain. The port belongs to
        // the origin but to neither the host nor the domain, and a name without a dot is its own
        // domain too.
        QTest::newRow("port") << u"http://127.0.0.1:8321"_s << u"http://127.0.0.1:8321"_s << u"127.0.0.1"_s
                              << u"127.0.0.1"_s;
        QTest::newRow("no dot") << u"http://localhost:1"_s << u"http://localhost:1"_s << u"localhost"_s
                                << u"localhost"_s;
    }
    void originSettings()
    {
        QFETCH(QString, origin);
        QFETCH(QString, expected);
        QFETCH(QString, host);
        QFETCH(QString, domain);
        QVERIFY(Site::setOrigin(origin));
        QCOMPARE(Site::origin(), expected);
        QCOMPARE(Site::host(), host);
        QCOMPARE(Site::domain(), domain);
        // The origin applies to all later Site calls, so the test service's own is set again.
        Site::setOrigin(t->origin());
    }

    // A cookie is the service's by the browsers' domain match against the service's domain, not
    // by a part of its name.
    void cookiesOfTheService_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("owned");
        const QString www = u"https://www.velmora.fr"_s;
        QTest::newRow("the host") << www << u"www.velmora.fr"_s << true;
        QTest::newRow("the host, with a dot") << www << u".www.velmora.fr"_s << true;
        QTest::newRow("its domain") << www << u".velmora.fr"_s << true;
        QTest::newRow("a subdomain of the host") << www << u"cdn.www.velmora.fr"_s << true;
        QTest::newRow("another subdomain") << www << u"api.velmora.fr"_s << true;
        QTest::newRow("in capitals") << www << u"WWW.Velmora.FR"_s << true;
        QTest::newRow("a host that begins so") << www << u"www.velmora.example.net"_s << false;
        // The ending has to start at a dot: notvelmora.fr ends in the same letters but is another
        // name. For addresses, only an equal one counts.
        QTest::newRow("a name that ends so") << www << u"notvelmora.fr"_s << false;
        QTest::newRow("the public suffix") << www << u".fr"_s << false;
        QTest::newRow("another site") << www << u"tracker.example"_s << false;
        const QString loopback = u"http://127.0.0.1:8321"_s;
        QTest::newRow("the address") << loopback << u"127.0.0.1"_s << true;
        QTest::newRow("a neighbour address") << loopback << u"127.0.0.2"_s << false;
        QTest::newRow("an address that begins so") << loopback << u"127.0.0.10"_s << false;
    }
    void cookiesOfTheService()
    {
        QFETCH(QString, origin);
        QFETCH(QString, domain);
        QFETCH(bool, owned);
        QVERIFY(Site::setOrigin(origin));
        QNetworkCookie c("c", "1");
        c.setDomain(domain);
        QCOMPARE(Site::ownsCookie(c), owned);
        Site::setOrigin(t->origin());
    }

    void refusesOriginsThatAreNotOne()
    {
        // An origin is a scheme, http or https, and a host with an optional port. These have in
        // turn another scheme, a path, no scheme, nothing at all, and a query.
        for (const QString &bad : {u"ftp://x.fr"_s, u"https://x.fr/path"_s, u"x.fr"_s, u""_s, u"https://x.fr?q=1"_s})
            QVERIFY2(!Site::setOrigin(bad), qPrintable(bad));
        // A refused value must leave the previous origin in force, so calls after a bad setting
        // still go where they went before.
        QCOMPARE(Site::origin(), t->origin());
    }
};

// The network calls need the event loop of the QCoreApplication that this main creates; no display
// is needed.
QTEST_GUILESS_MAIN(SiteTest)
#include "SiteTest.moc"

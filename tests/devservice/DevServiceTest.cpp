// SPDX-License-Identifier: GPL-3.0-or-later
// The development service's own machinery: what it records, scripted answers and their queues,
// dropped, hostile and delayed answers, and its reset. DevServiceSiteTest holds the site's pages.
#include "DevServiceFixture.h"

// Drives an in-process development service over HTTP and checks what comes back to a real Qt
// network client. Most tests first queue answers for a path, through the service's control address
// or its C++ call, then request that path and compare status, type, body or error with what was
// queued. Queued answers belong to one path and are used up in order, after which the path gives
// its normal answer again, so many tests end with one more request expecting 200. The service
// starts before each test and stops after it, and a test that leaves answers in a queue empties it
// before asking for the normal one.
class DevServiceTest : public DevServiceFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every data row as well as before every plain test function, so a
    // row can count recorded requests or queued answers from its own start.
    void init() { start(); }
    void cleanup() { stop(); }

    void recordsServiceRequestsButNotControlOnes()
    {
        // The query is out of alphabetical order and holds an escaped é, so the comparison below
        // fails if the recording sorts or decodes it.
        QNetworkRequest withApp = request(me + u"?b=2&a=%C3%A9"_s);
        withApp.setRawHeader("X-VL-App", "mac-1.0.0");
        QCOMPARE(seen(m_net->get(withApp)).status, 200);
        // Nobody is signed in, hence 401; a refused request must still be recorded.
        QCOMPARE(post(friends, "a=add&to=Zo%C3%A9").status, 401);
        // This control request must leave no trace: the list below holds 2 entries, not 3.
        QCOMPARE(get(u"/_dev/requests"_s).status, 200);

        const QList<RecordedRequest> all = m_service->requests();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].method, u"GET"_s);
        QCOMPARE(all[0].path, me);
        QCOMPARE(all[0].query, u"b=2&a=%C3%A9"_s);
        // Header lookup ignores case: sent as X-VL-App and asked for in lower case here, and
        // Content-Type is asked for in capitals below.
        QCOMPARE(all[0].header("x-vl-app"), "mac-1.0.0");
        QVERIFY(all[0].body.isEmpty());
        QCOMPARE(all[1].method, u"POST"_s);
        QCOMPARE(all[1].header("CONTENT-TYPE"), formType);
        QCOMPARE(all[1].body, "a=add&to=Zo%C3%A9");
        QCOMPARE(m_service->requests(friends).size(), 1);

        // The same recordings read over HTTP, filtered by path: the GET on the other path drops
        // out, which leaves the POST at index 0. Header names are plain JSON keys here, so their
        // case matters.
        const QJsonArray listed = QJsonDocument::fromJson(get(u"/_dev/requests?path=/sys/friends.php"_s).body).array();
        QCOMPARE(listed.size(), 1);
        const QJsonObject post = listed[0].toObject();
        QCOMPARE(post[u"method"], u"POST"_s);
        QCOMPARE(post[u"path"], friends);
        QCOMPARE(post[u"body"], u"a=add&to=Zo%C3%A9"_s);
        QCOMPARE(post[u"headers"][u"Content-Type"], QString::fromLatin1(formType));

        m_service->clearRequests();
        QVERIFY(m_service->requests().isEmpty());
    }

    // Each row is one answer entry and the reply it must give. Rows without "status" expect 200.
    void scriptedAnswerKinds_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("status and HTML") << QByteArray(R"({"status":500,"html":"<p>x</p>"})") << 500 << htmlType
                                         << QByteArray("<p>x</p>") << QByteArray();
        // The expected body has "error" before "ok" although the script gives them the other way
        // round: QJsonObject keeps its keys sorted.
        QTest::newRow("JSON refusal") << QByteArray(R"({"status":200,"json":{"ok":false,"error":"csrf"}})") << 200
                                      << jsonType << QByteArray(R"({"error":"csrf","ok":false})") << QByteArray();
        QTest::newRow("JSON array") << QByteArray(R"({"json":[1,"é"]})") << 200 << jsonType << QByteArray(R"([1,"é"])")
                                    << QByteArray();
        // The 302 itself is expected, so the client must hand the redirect over rather than follow
        // it.
        QTest::newRow("redirect") << QByteArray(R"({"status":302,"location":"/somewhere.html"})") << 302 << htmlType
                                  << QByteArray() << QByteArray("/somewhere.html");
        QTest::newRow("bare body") << QByteArray(R"({"body":"pas du JSON","type":"text/plain"})") << 200
                                   << QByteArray("text/plain") << QByteArray("pas du JSON") << QByteArray();
        QTest::newRow("body without type")
            << QByteArray(R"({"status":503,"body":"42"})") << 503 << QByteArray("text/plain; charset=utf-8")
            << QByteArray("42") << QByteArray();
    }
    void scriptedAnswerKinds()
    {
        QFETCH(QByteArray, answer);
        // "queued" is 1 for the single entry; the first request below takes it and the second one
        // gets the signed-out answer.
        QCOMPARE(script(me, '[' + answer + ']').json(), object(R"({"ok":true,"queued":1})"));
        const Seen scripted = get(me);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, location);
        QCOMPARE(scripted.status, status);
        QCOMPARE(scripted.type, type);
        QCOMPARE(scripted.body, body);
        QCOMPARE(scripted.location, location);
        QCOMPARE(get(me).json(), object(R"({"ok":true,"logged":false})")); // used up
    }

    // Each request takes the next scripted answer; scripting a path again replaces its queue.
    void scriptsAreQueues_data()
    {
        // The scripts are posted in turn, then one request is made for each expected status. The
        // closing 200 is the normal answer and shows that the queue is empty.
        QTest::addColumn<QByteArrayList>("scripts");
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("in order") << QByteArrayList{R"([{"status":500},{"status":404}])"} << QList<int>{500, 404, 200};
        // A count of 2 makes the first entry serve two requests before the next has its turn: 503,
        // 503, 429, then normal.
        QTest::newRow("count repeats") << QByteArrayList{R"([{"status":503,"count":2},{"status":429}])"}
                                       << QList<int>{503, 503, 429, 200};
        // None of the three 500s survives the second script; they are not served after the 502.
        QTest::newRow("later script replaces")
            << QByteArrayList{R"([{"status":500,"count":3}])", R"([{"status":502}])"} << QList<int>{502, 200};
        QTest::newRow("empty script ends it") << QByteArrayList{R"([{"status":500}])", "[]"} << QList<int>{200};
    }
    void scriptsAreQueues()
    {
        QFETCH(QByteArrayList, scripts);
        QFETCH(QList<int>, statuses);
        for (const QByteArray &answers : scripts)
            QCOMPARE(script(me, answers).status, 200);
        for (int expected : statuses)
            QCOMPARE(get(me).status, expected);
    }

    // Qt's client resends a request once when its connection closes unanswered: three drops make
    // sure that every attempt fails.
    void droppedConnectionGivesNoStatus_data()
    {
        QTest::addColumn<bool>("isPost");
        QTest::newRow("GET") << false;
        QTest::newRow("POST") << true;
    }
    void droppedConnectionGivesNoStatus()
    {
        QFETCH(bool, isPost);
        QCOMPARE(script(me, R"([{"drop":true,"count":3}])").status, 200);
        const Seen dropped = isPost ? post(me, "x") : get(me);
        // 0 stands for a reply that ended without any HTTP status.
        QCOMPARE(dropped.status, 0);
        QCOMPARE(dropped.error, QNetworkReply::RemoteHostClosedError);
        // The exact number is left open, since it depends on whether the client resent the
        // request.
        QVERIFY(!m_service->requests(me).isEmpty());
        // One request may use fewer than the three drops; without emptying the queue, a leftover
        // drop would hit the request below.
        QCOMPARE(script(me, "[]").status, 200);
        QCOMPARE(get(me).status, 200);
    }

    // The faults a hostile server shows: a drip, a huge body, a body cut before its length, a
    // compression bomb.
    void hostileAnswers()
    {
        QCOMPARE(script(me, R"([{"json":{"ok":true},"drip_ms":30}])").status, 200);
        QElapsedTimer clock;
        clock.start();
        Seen answer = get(me);
        QCOMPARE(answer.body, "{\"ok\":true}");
        // The body has 11 bytes, so sending them one at a time leaves 10 pauses of 30 ms. The
        // bound asks for 9, or 270 ms, which allows one pause of slack.
        QVERIFY2(clock.elapsed() >= 9 * 30, qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(script(me, R"([{"size":3000000}])").status, 200);
        answer = get(me);
        QCOMPARE(answer.body.size(), 3'000'000);
        QVERIFY(answer.body.startsWith('{') && answer.body.endsWith('}'));

        QCOMPARE(script(me, R"([{"json":{"ok":true,"pad":"xxxxxxxx"},"cut_at":5}])").status, 200);
        answer = get(me);
        QCOMPARE(answer.error, QNetworkReply::RemoteHostClosedError);

        QCOMPARE(script(me, R"([{"bomb":true}])").status, 200);
        QNetworkRequest raw = request(me);
        raw.setRawHeader("Accept-Encoding", "identity"); // Qt then leaves the body as it came
        // The reply pointer is kept because Content-Encoding is read from it after the wait, so it
        // must outlive the call to seen().
        QNetworkReply *bomb = m_net->get(raw);
        answer = seen(bomb);
        QCOMPARE(bomb->rawHeader("Content-Encoding"), "deflate");
        // qUncompress wants the expected size as four big-endian bytes before the zlib data:
        // 0x02000000 is 33,554,432, the same as 32 << 20.
        QCOMPARE(qUncompress(QByteArray::fromHex("02000000") + answer.body).size(), 32 << 20);
    }

    // Sign-in variants: a session cookie, and one for the parent domain of the host asked for.
    void signInCookies_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("setCookie");
        // 30 days × 86,400 seconds = 2,592,000.
        QTest::newRow("30 days") << QString() << QByteArray("; Path=/; HttpOnly; Max-Age=2592000");
        QTest::newRow("session") << u"?expiry=session"_s << QByteArray("; Path=/; HttpOnly");
        QTest::newRow("parent domain") << u"?domain=parent"_s
                                       << QByteArray("; Path=/; HttpOnly; Max-Age=2592000; Domain=0.0.1");
    }
    void signInCookies()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, setCookie);
        QNetworkReply *reply = startGet(u"/_dev/signin"_s + query);
        QCOMPARE(seen(reply).status, 200);
        const QByteArray header = reply->rawHeader("Set-Cookie");
        // Only both ends are compared, as the session value between them is not known beforehand.
        // Matching the end also proves that the session row has no Max-Age after HttpOnly.
        QVERIFY2(header.startsWith("VLSESS=") && header.endsWith(setCookie), header.constData());
    }

    void delayedAnswerComesLaterWithoutHoldingOthers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        // A delay with no answer beside it holds back the path's normal answer.
        QTest::newRow("normal answer") << QByteArray(R"({"delay_ms":400})") << 200;
        QTest::newRow("scripted answer") << QByteArray(R"({"delay_ms":400,"status":500,"html":""})") << 500;
        // Three drops again, so that a resent request is dropped too.
        QTest::newRow("dropped") << QByteArray(R"({"delay_ms":400,"drop":true,"count":3})") << 0;
    }
    void delayedAnswerComesLaterWithoutHoldingOthers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QCOMPARE(script(me, '[' + answer + ']').status, 200);
        QElapsedTimer clock;
        clock.start();
        // Started but not waited for: the request on the other path runs the event loop and must
        // finish first. The clock starts before this request, so the 400 ms bound covers the whole
        // delay.
        QNetworkReply *delayed = startGet(me);
        QCOMPARE(get(friends).status, 401); // served meanwhile
        QVERIFY(!delayed->isFinished());
        QCOMPARE(seen(delayed).status, status);
        QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    }

    // The C++ call fills the same kind of queue: the first request gets the 502, the second the
    // normal answer after 50 ms, and the third a drop, with a second drop ready for Qt's resend.
    // The empty list then clears any drop left over.
    void scriptsThroughCpp()
    {
        m_service->script(me,
                          {Scripted::with(Reply::html(u"<b>panne</b>"_s, 502)), Scripted::delay(50), Scripted::drop(),
                           Scripted::drop()});
        const Seen failed = get(me);
        QCOMPARE(failed.status, 502);
        QCOMPARE(failed.body, "<b>panne</b>");
        QCOMPARE(get(me).status, 200);
        QCOMPARE(get(me).status, 0);
        m_service->script(me, {});
        QCOMPARE(get(me).status, 200);
    }

    // "hint" is a fragment that the error message must contain, so that the message points to the
    // part at fault. Text that is not JSON has its own error code; the other rows share one.
    void badScriptIsRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("hint");
        const QString badScript = u"bad_script"_s;
        QTest::newRow("not JSON") << QByteArray(R"({"path":)") << u"bad_json"_s << u"offset"_s;
        QTest::newRow("array") << QByteArray("[]") << badScript << u"JSON object"_s;
        QTest::newRow("no path") << QByteArray(R"({"answers":[]})") << badScript << u"\"path\""_s;
        QTest::newRow("path with query") << QByteArray(R"({"path":"/api/v1/me.php?x=1","answers":[]})") << badScript
                                         << u"without query"_s;
        QTest::newRow("control path") << QByteArray(R"({"path":"/_dev/reset","answers":[]})") << badScript
                                      << u"\"path\""_s;
        QTest::newRow("no answers") << QByteArray(R"({"path":"/api/v1/me.php"})") << badScript << u"\"answers\""_s;
        // Puts a valid 500 before the faulty entry. The messages therefore speak of answer 2, and
        // a service that queued entries as it read them would answer 500 to the last request of
        // the test.
        const auto entry = [](const char *answer) -> QByteArray {
            return QByteArray(R"({"path":"/api/v1/me.php","answers":[{"status":500},)") + answer + "]}";
        };
        QTest::newRow("entry not an object") << entry("3") << badScript << u"answer 2: each"_s;
        QTest::newRow("empty entry") << entry("{}") << badScript << u"answer 2: an answer needs"_s;
        QTest::newRow("unknown key") << entry(R"({"delay":5})") << badScript << u"unknown key \"delay\""_s;
        QTest::newRow("status out of range") << entry(R"({"status":99})") << badScript << u"\"status\""_s;
        QTest::newRow("status not integer") << entry(R"({"status":"500"})") << badScript << u"\"status\""_s;
        QTest::newRow("count zero") << entry(R"({"status":500,"count":0})") << badScript << u"\"count\""_s;
        QTest::newRow("negative delay") << entry(R"({"delay_ms":-1})") << badScript << u"\"delay_ms\""_s;
        QTest::newRow("json scalar") << entry(R"({"json":3})") << badScript << u"object or an array"_s;
        QTest::newRow("two bodies") << entry(R"({"html":"","json":{}})") << badScript << u"only one"_s;
        QTest::newRow("type alone") << entry(R"({"html":"","type":"a/b"})") << badScript << u"\"type\""_s;
        QTest::newRow("drop with answer") << entry(R"({"drop":true,"status":500})") << badScript << u"dropped"_s;
        QTest::newRow("drip without answer") << entry(R"({"drip_ms":5})") << badScript << u"shape an answer"_s;
        QTest::newRow("size and json") << entry(R"({"size":5,"json":{}})") << badScript << u"only one"_s;
    }
    void badScriptIsRefusedWhole()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, hint);
        // Posted directly rather than through script(), because these rows need control of the
        // whole body, path included.
        const Seen refused = post(u"/_dev/script"_s, body, "application/json");
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.type, jsonType);
        QCOMPARE(refused.json()[u"error"], error);
        const QString message = refused.json()[u"message"].toString();
        QVERIFY2(message.contains(hint), qPrintable(message));
        QCOMPARE(get(me).status, 200); // nothing was queued
    }

    void resetForgetsScriptsRecordingsAndSessions()
    {
        signIn();
        // This 500 is left unused on purpose: the signed-out 200 after the reset shows that both
        // the queue and the session are gone.
        QCOMPARE(script(me, R"([{"status":500}])").status, 200);
        QCOMPARE(get(friends).json()[u"in"].toArray().size(), 1);
        const QString csrf = get(friends).json()[u"csrf"].toString();
        // Accepting the friend request changes the service's data, and the form must carry the
        // token from the page just read.
        QCOMPARE(post(friends, "csrf=" + csrf.toLatin1() + "&a=accept&uid=7").status, 200);

        QCOMPARE(post(u"/_dev/reset"_s, {}).status, 200);
        // Empty even though the reset was itself a request, since control requests are not
        // recorded.
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(get(me).json(), object(R"({"ok":true,"logged":false})"));
        signIn();
        // The request accepted before the reset is pending again, so the reset restores the data
        // too.
        QCOMPARE(get(friends).json()[u"in"].toArray().size(), 1);
    }
};

// Runs on QCoreApplication, which gives the network code its event loop without needing a display.
QTEST_GUILESS_MAIN(DevServiceTest)
#include "DevServiceTest.moc"

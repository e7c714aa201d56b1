// SPDX-License-Identifier: GPL-3.0-or-later
// The development service's site: sign-in, the member's pages and actions, the chat, replays and
// recordings, and the outages it can stage.
#include "DevServiceFixture.h"

// Each test, and each row of a test with data, gets its own service and client from init(), so
// changes to friends, chat or outages end with it. The service runs in the test's process: a test
// can stage a state through the /_dev/ paths or by calling m_service directly, then looks at it
// through HTTP as a client would.
class DevServiceSiteTest : public DevServiceFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { start(); }
    void cleanup() { stop(); }

    void signinSetsAPersistentSessionCookie()
    {
        const Seen signedIn = get(u"/_dev/signin"_s);
        QCOMPARE(signedIn.json(), object(R"({"ok":true})"));
        const QList<QNetworkCookie> cookies = m_net->cookieJar()->cookiesForUrl(QUrl(m_service->origin()));
        QCOMPARE(cookies.size(), 1);
        QCOMPARE(cookies[0].name(), "VLSESS");
        QCOMPARE(cookies[0].path(), u"/"_s);
        QVERIFY(cookies[0].isHttpOnly());
        // A session cookie in Qt's sense is one without an expiry date, which would be dropped
        // when the client closes. This one must have a date, and the next check wants it more than
        // 29 days ahead.
        QVERIFY(!cookies[0].isSessionCookie());
        QVERIFY(cookies[0].expirationDate() > QDateTime::currentDateTime().addDays(29));
        // The jar sends the cookie back by itself, so this shows that its value names a live
        // session.
        QCOMPARE(get(me).json()[u"logged"], true);
    }

    void meTellsWhoIsSignedIn_data()
    {
        QTest::addColumn<QByteArray>("cookie"); // "new": a live session's
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QJsonObject>("answer");
        // Being signed out is a normal answer of me.php, with ok true and logged false, unlike the
        // friends list, which answers 401.
        const QJsonObject signedOut = object(R"({"ok":true,"logged":false})");
        QTest::newRow("no cookie") << QByteArray() << false << signedOut;
        QTest::newRow("unknown session") << QByteArray("0123") << false << signedOut;
        QTest::newRow("ended session") << QByteArray("new") << true << signedOut;
        QTest::newRow("live session")
            << QByteArray("new") << false
            << object(R"({"ok":true,"logged":true,"user":{"id":1,"pseudo":"demo","avatar":"/avatars/demo.png",)"
                      R"("staff":false,"vip":{"active":false},"vip_plus":false}})");
    }
    void meTellsWhoIsSignedIn()
    {
        QFETCH(QByteArray, cookie);
        QFETCH(bool, signOut);
        QFETCH(QJsonObject, answer);
        if (!cookie.isEmpty())
            useSession(cookie == "new" ? m_service->signIn() : cookie);
        // The sign-out goes out with the cookie set above, so it ends that very session.
        if (signOut)
            QCOMPARE(get(u"/_dev/signout"_s).status, 200);
        const Seen seen = get(me);
        QCOMPARE(seen.type, jsonType);
        QCOMPARE(seen.json(), answer);
    }

    void friendsListNeedsASession()
    {
        const Seen signedOut = get(friends);
        QCOMPARE(signedOut.status, 401);
        QCOMPARE(signedOut.json(), object(R"({"ok":false,"error":"login","message":"Connecte-toi pour continuer."})"));
        // The form has no csrf token either, yet the answer is 401 and not 403: the session is
        // checked before the token.
        QCOMPARE(post(friends, "a=add&to=x").status, 401);

        const QByteArray session = signIn();
        QJsonObject expected =
            object(R"({"ok":true,"count":2,"limit":100,"in":[{"id":"7","name":"Lou","avatar":"/avatars/lou.png"}],)"
                   R"("friends":[{"name":"Max","avatar":"/avatars/max.png","online":true},)"
                   R"({"name":"Zoé","avatar":"","online":false}]})");
        // The token differs between sessions, so the expected one is taken from the service's own
        // record.
        expected.insert(u"csrf"_s, m_service->sessions().csrf(session));
        const Seen list = get(friends);
        QCOMPARE(list.type, jsonType);
        QCOMPARE(list.json(), expected);
        // Without this check the comparison above would also pass if both sides had an empty
        // token.
        QVERIFY(!expected[u"csrf"].toString().isEmpty());
    }

    // In the form, {csrf} stands for the session's token and {stale} for a token since rotated.
    void friendsActions_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("received"); // requests left in "in"
        QTest::addColumn<int>("count");
        const auto ok = [](const QString &msg) { return QJsonObject{{u"ok"_s, true}, {u"msg"_s, msg}}; };
        const QJsonObject csrf = object(R"({"ok":false,"error":"csrf"})");
        // The %26 must become part of the name and not split the form: "Zo%C3%A9%20B%26C" reads as
        // "Zoé B&C". A request sent to someone changes neither list, hence still 1 received and 2
        // friends.
        QTest::newRow("add, percent-encoded") << QByteArray("csrf={csrf}&a=add&to=Zo%C3%A9%20B%26C") << formType << 200
                                              << ok(u"Demande envoyée à Zoé B&C."_s) << 1 << 2;
        // The é comes as raw UTF-8 bytes, and the plus stands for a space, as in any urlencoded
        // form.
        QTest::newRow("add, raw UTF-8 and plus") << QByteArray("csrf={csrf}&a=add&to=Zoé+B") << formType << 200
                                                 << ok(u"Demande envoyée à Zoé B."_s) << 1 << 2;
        // Lou moves from one list to the other: received goes from 1 to 0 and friends from 2 to 3.
        // Declining empties the received list too but leaves 2 friends.
        QTest::newRow("accept") << QByteArray("csrf={csrf}&a=accept&uid=7") << formType << 200
                                << ok(u"Lou fait maintenant partie de tes amis."_s) << 0 << 3;
        QTest::newRow("decline") << QByteArray("csrf={csrf}&a=decline&uid=7") << formType << 200
                                 << ok(u"Demande de Lou refusée."_s) << 0 << 2;
        // The one request waiting has id 7, so 8 finds none. The token was accepted, which is why
        // this is a 404 and not a 403.
        QTest::newRow("unknown request")
            << QByteArray("csrf={csrf}&a=accept&uid=8") << formType << 404
            << object("{\"ok\":false,\"error\":\"not_found\",\"message\":\"Cette demande n'existe plus.\"}") << 1 << 2;
        QTest::newRow("unknown action") << QByteArray("csrf={csrf}&a=poke&uid=7") << formType << 400
                                        << object(R"({"ok":false,"error":"bad_action"})") << 1 << 2;
        QTest::newRow("no csrf") << QByteArray("a=accept&uid=7") << formType << 403 << csrf << 1 << 2;
        QTest::newRow("wrong csrf") << QByteArray("csrf=nope&a=accept&uid=7") << formType << 403 << csrf << 1 << 2;
        QTest::newRow("rotated csrf") << QByteArray("csrf={stale}&a=accept&uid=7") << formType << 403 << csrf << 1 << 2;
        // The body is the same as in the accept row, but under text/plain it is not read as a
        // form, so the token in it does not count.
        QTest::newRow("not a form") << QByteArray("csrf={csrf}&a=accept&uid=7") << QByteArray("text/plain") << 403
                                    << csrf << 1 << 2;
    }
    void friendsActions()
    {
        QFETCH(QByteArray, form);
        QFETCH(QByteArray, type);
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(int, received);
        QFETCH(int, count);
        signIn();
        // The token is read before any rotation: in the {stale} row it is then the old one, which
        // the service must refuse.
        const QByteArray token = get(friends).json()[u"csrf"].toString().toLatin1();
        if (form.contains("{stale}")) {
            QCOMPARE(post(u"/_dev/csrf/rotate"_s, {}).status, 200);
            form.replace("{stale}", token);
        }
        // This changes nothing in the rows without the placeholder, which carry a wrong token, an
        // outdated one or none.
        form.replace("{csrf}", token);
        const Seen acted = post(friends, form, type);
        QCOMPARE(acted.status, status);
        QCOMPARE(acted.type, jsonType);
        QCOMPARE(acted.json(), answer);
        // The list is read again after each action, so a refused one is also shown to have changed
        // nothing. The count must agree with the length of the friends array.
        const QJsonObject after = get(friends).json();
        QCOMPARE(after[u"in"].toArray().size(), received);
        QCOMPARE(after[u"count"].toInt(), count);
        QCOMPARE(after[u"friends"].toArray().size(), count);
    }

    void unknownPathIsNotFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("service") << u"/sys/nothing.php"_s;
        QTest::newRow("control") << u"/_dev/nothing"_s;
        // Paths match as a whole: something added below a known one does not reach it.
        QTest::newRow("below a known path") << u"/api/v1/me.php/x?y=1"_s;
    }
    void unknownPathIsNotFound()
    {
        QFETCH(QString, path);
        const Seen missing = get(path);
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.type, jsonType);
        QCOMPARE(missing.json(), object(R"({"ok":false,"error":"not_found"})"));
    }
    void signInPages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("form"); // empty: a GET
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("session");
        const QString login = u"/login.php?redirect=%2Faccount%2F"_s;
        QTest::newRow("form") << login << QByteArray() << 200 << QByteArray() << false;
        QTest::newRow("good password") << login << QByteArray("pseudo=demo&password=demo") << 302
                                       << QByteArray("/account/") << true;
        QTest::newRow("wrong password") << login << QByteArray("pseudo=demo&password=x") << 401 << QByteArray()
                                        << false;
        // The password is good, so the member is signed in, but the foreign address is dropped and
        // the answer leads to /account/ on this site.
        QTest::newRow("redirect to another host refused")
            << u"/login.php?redirect=https%3A%2F%2Fevil.example%2F"_s << QByteArray("pseudo=demo&password=demo") << 302
            << QByteArray("/account/") << true;
        // No redirect is asked for here, so the answer leads to the home page. The new member is
        // signed in at once.
        QTest::newRow("sign-up leads home")
            << u"/register.php"_s << QByteArray("pseudo=x&password=y") << 302 << QByteArray("/") << true;
        // The page asked for travels along in the redirect parameter, percent-encoded, so that
        // signing in can lead back to it.
        QTest::newRow("account needs a session")
            << u"/account/"_s << QByteArray() << 302 << QByteArray("/login.php?redirect=%2Faccount%2F") << false;
    }
    void signInPages()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, form);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(bool, session);
        // The reply is kept, and post() is not used, because Set-Cookie is read from it below and
        // Seen does not carry that header.
        QNetworkReply *reply = form.isEmpty() ? startGet(path) : nullptr;
        if (!reply) {
            QNetworkRequest r = request(path);
            r.setHeader(QNetworkRequest::ContentTypeHeader, formType);
            reply = m_net->post(r, form);
        }
        const Seen answer = seen(reply);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.location, location);
        // Compared as a bool, so the rows that expect no session also fail if a cookie is set.
        QCOMPARE(reply->rawHeader("Set-Cookie").startsWith("VLSESS="), session);
        // Only the wrong password row ends in "password=x", so the error text must show there and
        // be absent from the other pages.
        QCOMPARE(answer.body.contains("incorrect"), form.endsWith("password=x"));
    }

    // Coming back to the chat: a first fetch brings the room's last 50 messages, the member's own
    // among them, in order; a later one only what came after its since_id.
    void chatBacklogIsTheRoomsLast50()
    {
        signIn();
        // Empties the room first, so that the counts below include no messages but the ones said
        // here.
        QCOMPARE(post(u"/_dev/chat"_s, R"({"reset":true,"clear":true})", "application/json").status, 200);
        QJsonArray said;
        // Messages "0" to "69" go in with one request, and the member's "moi" comes after them as
        // the 71st.
        for (int i = 0; i < 70; ++i)
            said.append(QJsonObject{{u"pseudo"_s, u"Lou"_s}, {u"message"_s, QString::number(i)}});
        post(u"/_dev/chat"_s, QJsonDocument(QJsonObject{{u"say"_s, said}}).toJson(), "application/json");
        chat({{u"action"_s, u"send"_s}, {u"channel"_s, u"maison"_s}, {u"message"_s, u"moi"_s}, {u"reply_to"_s, 0}});
        const QJsonArray backlog = fetch(0)[u"messages"].toArray();
        QCOMPARE(backlog.size(), 50);
        QCOMPARE(backlog.last()[u"message"], u"moi"_s);
        QCOMPARE(backlog.last()[u"pseudo"], u"demo"_s);
        // The last 50 are "moi" and the 49 before it, "21" to "69", so the backlog starts at 21.
        QCOMPARE(backlog.first()[u"message"], u"21"_s);
        // Ids rise by exactly one, which shows both the order and that no message is missing in
        // between.
        for (qsizetype i = 1; i < backlog.size(); ++i)
            QCOMPARE(backlog[i][u"id"].toInteger(), backlog[i - 1][u"id"].toInteger() + 1);
        const qint64 since = backlog[10][u"id"].toInteger();
        // Index 10 is the 11th of the 50 messages, and since_id leaves out the message it names:
        // 50 - 11 = 39.
        QCOMPARE(fetch(since)[u"messages"].toArray().size(), 39);
    }

    // A reaction counts once per member, a second one takes it back; a fetch's react_updates holds
    // the messages whose reactions changed since that member's previous fetch, and a first fetch
    // carries each message's reactions in the message itself.
    void chatReactionsAreCountedAndSentOnce()
    {
        signIn();
        QCOMPARE(post(u"/_dev/chat"_s, R"({"reset":true,"clear":true})", "application/json").status, 200);
        // The control path answers with the id of the message it said, which the reaction and the
        // later fetches need.
        const qint64 id =
            QJsonDocument::fromJson(
                post(u"/_dev/chat"_s, R"({"say":{"pseudo":"Lou","message":"a"}})", "application/json").body)
                .object()[u"id"]
                .toInteger();
        // The member's first fetch, made before any reaction, so there is no change to tell yet.
        // Later changes are counted from here.
        QVERIFY(fetch(0)[u"react_updates"].toObject().isEmpty());
        const QJsonObject fire{{u"action"_s, u"react"_s}, {u"msg_id"_s, id}, {u"emoji"_s, u"🔥"_s}};
        chat(fire);
        // Fetching since the message's own id brings no message again, so the reaction can reach
        // the client only through react_updates.
        QJsonObject updates = fetch(id)[u"react_updates"].toObject();
        QCOMPARE(updates.keys(), QStringList{QString::number(id)});
        QCOMPARE(updates[QString::number(id)][u"🔥"][u"n"].toInteger(), 1);
        QVERIFY(fetch(id)[u"react_updates"].toObject().isEmpty()); // told once
        QCOMPARE(fetch(0)[u"messages"][0][u"reactions"][u"🔥"][u"n"].toInteger(), 1);
        chat(fire); // taken back: the message is sent again, without the emoji
        updates = fetch(id)[u"react_updates"].toObject();
        QCOMPARE(updates.keys(), QStringList{QString::number(id)});
        // The message's key stays with an empty object. Were it left out, a client could not tell
        // "no reactions left" from "nothing changed".
        QVERIFY(updates[QString::number(id)].toObject().isEmpty());
        // In the message itself it is the other way round: without reactions the key is missing
        // altogether.
        QVERIFY(!fetch(0)[u"messages"][0].toObject().contains(u"reactions"));
    }

    // Every page of the site that the program opens answers a signed-in member with a page.
    void sitePagesTheProgramOpens_data()
    {
        QTest::addColumn<QString>("path");
        // The paths double as row names, so a failure tells which page it was. One page comes
        // twice, the second time with a query, which must not hinder finding it.
        for (const char *path :
             {"/account/", "/account/subscription.php", "/account/devices.php", "/account/security.php",
              "/account/phone.php", "/abonnement/", "/abonnement/?src=live_quota&offre=live_pass", "/app/mac.php"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void sitePagesTheProgramOpens()
    {
        QFETCH(QString, path);
        signIn();
        const Seen page = get(path);
        QCOMPARE(page.status, 200);
        QCOMPARE(page.type, htmlType);
        // A status of 200 alone would also fit an empty body, so the type and the start of the
        // document are checked as well.
        QVERIFY(page.body.startsWith("<!doctype html>"));
    }

    // Start and open count episodes: one opened today stays granted for the day, without a wait,
    // an access or a second free replay; another episode takes its own. The forms name no
    // episode: start knows it from the session's last opening.
    void replayEpisodeStaysGrantedForTheDay()
    {
        signIn();
        // Sets the stage: no ads, a wait before opening, and a single replay left for the day.
        QCOMPARE(post(u"/_dev/replays"_s, R"({"ads":null,"wait":30,"left":1})", "application/json").status, 200);
        const auto open = [this](const QString &vid) {
            QNetworkRequest r = request(u"/sys/vod_open.php?v="_s + vid);
            r.setRawHeader("Referer", (m_service->origin() + u"/replays.php").toUtf8());
            return seen(m_net->get(r));
        };
        const QString access = u"/sys/replay_access.php?a="_s;
        const QString episode = u"02026120"_s, other = u"02026124"_s;
        // Nothing has been opened in this session yet, so there is no episode that could count as
        // granted.
        QCOMPARE(post(access + u"start", "a=start").json()[u"granted"].toBool(), false);
        // The opening is refused, but it still tells the session which episode is meant, and the
        // claim after it relies on that.
        QCOMPARE(open(episode).json()[u"error"].toString(), u"wait_required"_s);
        QCOMPARE(post(access + u"claim", "a=claim").status, 200);
        // With the access claimed, the same opening goes through and takes the day's single
        // replay: left goes from 1 to 0.
        QCOMPARE(open(episode).json()[u"remaining"].toInt(), 0);
        const Seen again = post(access + u"start", "a=start");
        // Granted although none remain, because the session's last opening was this episode and it
        // is already paid for today.
        QCOMPARE(again.json()[u"granted"].toBool(), true);
        QCOMPARE(again.json()[u"remaining"].toInt(), 0);
        const Seen reopened = open(episode);
        QCOMPARE(reopened.status, 200);
        QCOMPARE(reopened.json()[u"remaining"].toInt(), 0);
        // The other episode needs a replay of its own and none is left. The error is the daily
        // limit and no longer the wait.
        QCOMPARE(open(other).json()[u"error"].toString(), u"daily_limit"_s);
    }

    void recordingSlotBookedOnce()
    {
        signIn();
        // Booking sends back a slot exactly as the service offered it, with the action added, so
        // the test need not know the slot's fields or times.
        const QJsonObject slot = get(u"/api/v1/recordings.php"_s).json()[u"slots"].toArray().first().toObject();
        QJsonObject book = slot;
        book[u"action"_s] = u"book"_s;
        const QByteArray body = QJsonDocument(book).toJson(QJsonDocument::Compact);
        const Seen first = post(u"/api/v1/recordings.php"_s, body, "application/json");
        QCOMPARE(first.status, 200);
        // The same bytes once more, as after a double click. The second answer is a conflict with
        // a message to show, not a second success.
        const Seen twice = post(u"/api/v1/recordings.php"_s, body, "application/json");
        QCOMPARE(twice.status, 409);
        QCOMPARE(twice.json()[u"error"].toString(), u"already_booked"_s);
        QCOMPARE(twice.json()[u"message"].toString(), u"Ce créneau est déjà programmé."_s);
        const QJsonObject after = get(u"/api/v1/recordings.php"_s).json();
        QCOMPARE(after[u"quota"][u"remaining"].toInt(), 2); // one place taken, not two
    }

    // A blocked member stops writing, an answer on its way included, and leaves the friends.
    void blockHolds()
    {
        signIn();
        const QByteArray csrf = get(friends).json()[u"csrf"].toString().toLatin1();
        const QString dm = u"/sys/dm.php"_s;
        // Conversation 1 is the one with Max, as the answer to the block below shows. Writing to
        // him sets off an answer that is still on its way when he is blocked.
        QCOMPARE(post(dm, "csrf=" + csrf + "&a=send&c=1&kind=text&body=Coucou").status, 200);
        const Seen blocked = post(dm, "csrf=" + csrf + "&a=block&c=1");
        QCOMPARE(blocked.json()[u"msg"].toString(), u"Max est bloqué."_s);
        const QJsonArray names = get(friends).json()[u"friends"].toArray();
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first()[u"name"].toString(), u"Zoé"_s);
        const auto messages = [this] { return get(u"/sys/dm.php?a=thread&c=1&since=0"_s).json()[u"msgs"].toArray(); };
        // Counted after the block and before time is moved on, so that a late answer would show as
        // one message more.
        const qsizetype before = messages().size();
        // Without this the check below would pass merely because Max had not had the time to
        // answer.
        m_service->hurry(); // the time Max would take to answer
        QCOMPARE(messages().size(), before);
    }

    // The whole service fails as one: every path but the control ones, until lifted; a session
    // "lost" comes back with the lift, and a service that no longer listens lifts itself.
    void outages()
    {
        useSession(m_service->signIn());
        // Staged over HTTP here and by direct calls further on, so both ways in are covered.
        QCOMPARE(post(u"/_dev/outage"_s, R"({"fault":"500"})", "application/json").status, 200);
        QCOMPARE(get(me).status, 500);
        QCOMPARE(get(friends).status, 500);
        // The control paths must go on answering, or a client could not lift the outage it asked
        // for.
        QCOMPARE(get(u"/_dev/requests"_s).status, 200);
        QVERIFY(m_service->outage(u"401"_s));
        // A lost session shows in two ways: me.php still answers normally but says signed out,
        // while the friends list refuses with 401.
        QCOMPARE(get(me).json(), object(R"({"ok":true,"logged":false})"));
        QCOMPARE(get(friends).status, 401);
        QVERIFY(m_service->outage(u"none"_s));
        // The client still sends the same cookie, so the session was hidden during the outage and
        // not ended.
        QCOMPARE(get(me).json()[u"logged"], true);
        // This fault is accepted with a duration and the next call, without one, is turned down.
        // The service keeps answering me.php after both.
        QVERIFY(m_service->outage(u"line"_s, 45'000));
        QVERIFY(!m_service->outage(u"line"_s));
        QCOMPARE(get(me).status, 200);

        // Without a duration this is refused: once nothing listens, the control path that could
        // lift the outage is gone as well.
        QCOMPARE(post(u"/_dev/outage"_s, R"({"fault":"unreachable"})", "application/json").status, 400);
        QCOMPARE(post(u"/_dev/outage"_s, R"({"fault":"unreachable","ms":300})", "application/json").status, 200);
        QCOMPARE(get(me).status, 0); // no answer: refused, or closed on a connection kept open
        // The macro sends a new request on each try until the service listens again, which the 300
        // ms make well shorter than its time-out.
        QTRY_COMPARE(get(me).status, 200);
        // A fault name the service does not know is refused instead of being ignored.
        QCOMPARE(post(u"/_dev/outage"_s, R"({"fault":"smoke"})", "application/json").status, 400);
    }

    void updateManifestVersionIsSettable()
    {
        QCOMPARE(get(u"/app/mac/latest.json"_s).json()[u"version"].toString(), u"1.0.0"_s);
        get(u"/_dev/latest?version=1.2.0"_s);
        // The answer to the change is not looked at, but get() waits for it, so this request
        // cannot overtake it. The same manifest must now show the new version.
        QCOMPARE(get(u"/app/mac/latest.json"_s).json()[u"version"].toString(), u"1.2.0"_s);
    }
};

// No window is needed, just the event loop that the service and its client share.
QTEST_GUILESS_MAIN(DevServiceSiteTest)
#include "DevServiceSiteTest.moc"

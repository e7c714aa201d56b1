// SPDX-License-Identifier: GPL-3.0-or-later
// The chat's start-up and its fetch loop against the development service's chat, on the program's
// clock stepped by hand: the request envelope, the pace, the announcements' follow-up, refusals.

#include "ChatFixture.h"

using namespace ChatTesting;

class ChatConnectionTest : public ChatFixture
{
    Q_OBJECT
    // The `since_id` of each fetch the service received, in order.
    QList<qint64> fetchedSince()
    {
        QList<qint64> out;
        for (const RecordedRequest &r : t->service().requests(chatPath)) {
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            if (body[u"action"].toString() == u"fetch")
                out.append(body[u"since_id"].toInteger());
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() { startService(Time::Manual); }
    void init() { fresh(); }

    void startUp()
    {
        auto m = started();
        QVERIFY(m);
        QTRY_VERIFY(m->socketRunning());
        QCOMPARE(m->maxLen(), 200);
        QCOMPARE(m->emojis().size(), 10);
        QCOMPARE(m->emojis().at(7), u"\u2764\uFE0F"_s);
        QVERIFY(!m->vipTab());
        QVERIFY(m->online().startsWith(u"👥 "_s));
        QVERIFY(!m->game().absent());
        QVERIFY(!m->poll_().absent());
        // The request envelope: JSON, the live page as referer, the channel.
        const RecordedRequest boot = t->service().requests(chatPath).front();
        QCOMPARE(boot.header("Content-Type"), "application/json");
        QCOMPARE(boot.header("Referer"), (t->origin() + u"/live.php").toUtf8());
        QCOMPARE(QJsonDocument::fromJson(boot.body).object(),
                 (QJsonObject{{u"action"_s, u"boot"_s}, {u"channel"_s, u"pub"_s}}));
        // The handshake: the token percent-encoded, the channel, the Origin, the agent, the cookie.
        const auto shakes = t->service().chat().sockets().handshakes();
        QCOMPARE(shakes.size(), 1);
        QCOMPARE(shakes[0].header("Origin"), t->origin().toUtf8());
        QCOMPARE(shakes[0].header("User-Agent"), Site::userAgent().toUtf8());
        QVERIFY(!shakes[0].cookie("VLSESS").isEmpty());
        QVERIFY(shakes[0].query.contains(u"&ch=pub"_s));
        QVERIFY(!shakes[0].query.section(u'&', 0, 0).contains(u'+'));
    }

    void emptyRoomIsPubAndSetRoomOnce()
    {
        ChatModel m;
        m.setRoom({});
        QCOMPARE(m.channel(), u"pub"_s);
        QTRY_COMPARE(count(u"boot"_s), 1);
        m.setRoom(u"pub"_s);
        QTRY_COMPARE(count(u"fetch"_s), 1);
        QCOMPARE(count(u"boot"_s), 1); // the same room while running: nothing
        m.stop();
        m.setRoom(u"pub"_s);
        QTRY_COMPARE(count(u"boot"_s), 2);
    }

    // One fetch a minute while the socket runs; 8 to 10.5 s without one, and again once it drops.
    void fetchPace_data()
    {
        QTest::addColumn<QByteArray>("tokens");
        QTest::addColumn<bool>("socket");
        QTest::newRow("socket") << QByteArray("ok") << true;
        QTest::newRow("no token") << QByteArray("empty") << false;
        QTest::newRow("token refused") << QByteArray("refuse") << false;
    }
    void fetchPace()
    {
        QFETCH(QByteArray, tokens);
        QFETCH(bool, socket);
        steer("{\"tokens\":\"" + tokens + "\"}");
        auto m = started();
        QVERIFY(m);
        QTRY_COMPARE(m->socketRunning(), socket);
        QVERIFY(!socket || listening(*m));
        const qsizetype first = count(u"fetch"_s);
        advance(7999);
        QCOMPARE(count(u"fetch"_s), first);
        advance(2501);
        QCOMPARE(count(u"fetch"_s), socket ? first : first + 1);
        if (!socket) {
            QCOMPARE(count(u"wstoken"_s), 1); // ended for good
            advance(60'000);
            QCOMPARE(count(u"wstoken"_s), 1);
            return;
        }
        // A frame now and then keeps the socket from counting as silent: the drop alone ends it.
        const auto hear = [&] {
            const qint64 said = steer(R"({"say":{"pseudo":"Lou","message":"coucou"}})")[u"id"].i();
            return QTest::qWaitFor([&] { return m->msgs()->list().back().id == said; });
        };
        QVERIFY(hear());
        advance(60'000 - 10'500);
        QCOMPARE(count(u"fetch"_s), first + 1);
        QVERIFY(hear());
        advance(60'000 - 1);
        QVERIFY(m->socketRunning());
        steer("{\"drop\":true}");
        QTRY_VERIFY(!m->socketRunning());
        advance(1); // the minute's wait began with the socket up
        QCOMPARE(count(u"fetch"_s), first + 2);
        advance(10'500);
        QCOMPARE(count(u"fetch"_s), first + 3);
        // 15 s after the drop: a fresh token and a new socket.
        QCOMPARE(count(u"wstoken"_s), 1);
        advance(15'000 - 10'500);
        QCOMPARE(count(u"wstoken"_s), 2);
        QTRY_VERIFY(m->socketRunning());
    }

    // A fetch after the first one brings every message since it (a first one only the room's latest).
    void fetchKeepsTheLast150()
    {
        steer(R"({"tokens":"refuse","say":{"pseudo":"Lou","message":"avant"}})"); // fetches only
        auto m = started();
        QVERIFY(m);
        QTRY_VERIFY(m->since() > 0);
        QJsonArray many;
        for (int i = 0; i < 200; ++i)
            many.append(QJsonObject{{u"pseudo"_s, u"Lou"_s}, {u"message"_s, QString::number(i)}});
        steer(QJsonDocument(QJsonObject{{u"say"_s, many}}).toJson(QJsonDocument::Compact));
        advance(10'500);
        QTRY_COMPARE(m->msgs()->rowCount(), 150);
        const qint64 last = m->msgs()->list().back().id;
        QCOMPARE(m->since(), last);
        QCOMPARE(m->msgs()->list().front().id, last - 149);
    }

    // A system message asks for a fetch at once, the first one ever included; not one without id.
    void systemMessageFetch_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("fetches");
        QTest::newRow("first message") << QByteArray(R"([{"id":7,"type":"system"}])") << 1;
        QTest::newRow("no id, since 0") << QByteArray(R"([{"type":"system"}])") << 0;
        QTest::newRow("ordinary") << QByteArray(R"([{"id":7}])") << 0;
        QTest::newRow("duplicate") << QByteArray(R"([{"id":7,"type":"system"},{"id":7,"type":"system"}])") << 1;
    }
    void systemMessageFetch()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, fetches);
        ChatModel m;
        m.add(J::parse(list).arr());
        if (fetches)
            QTRY_COMPARE(count(u"fetch"_s), fetches);
        QCOMPARE(count(u"fetch"_s), fetches);
    }

    // The announcements of one step ask for one fetch, once the step is done, with the `since` of its
    // end; those that come while it waits join it. Those that come once it was sent, its answer's
    // among them, ask for one more after its answer.
    void announcementsShareOneFetch()
    {
        const QByteArray more = compact({{u"messages"_s,
                                          QJsonArray{QJsonObject{{u"id"_s, 100}, {u"type"_s, u"system"_s}},
                                                     QJsonObject{{u"id"_s, 101}, {u"type"_s, u"system"_s}}}}});
        t->service().script(chatPath, QList<Scripted>(3, Scripted::with(Reply::bytes(more, "application/json"), 300)));
        ChatModel m;
        m.add(objects(1, 20, u"system"_s));
        m.add(objects(21, 21, u"system"_s));
        QTRY_COMPARE(fetchedSince(), QList<qint64>{21});
        m.event(J::parse(R"({"ev":"msg","msg":{"id":22,"type":"system"}})")); // while it is on its way
        QTRY_COMPARE(fetchedSince(), (QList<qint64>{21, 101}));
        QTRY_VERIFY(settled()); // the same answer again: nothing new is announced
        QCoreApplication::sendPostedEvents();
        QCOMPARE(count(u"fetch"_s), 2);
        // Done: the next announcement asks again; and after a stop, one waiting is forgotten, not stuck.
        m.add(objects(200, 200, u"system"_s));
        QTRY_COMPARE(fetchedSince(), (QList<qint64>{21, 101, 200}));
        QTRY_COMPARE(m.since(), 200);
        QTRY_VERIFY(settled());
        m.add(objects(300, 300, u"system"_s));
        m.stop();
        m.add(objects(301, 301, u"system"_s));
        QTRY_COMPARE(fetchedSince(), (QList<qint64>{21, 101, 200, 301}));
    }

    // With the socket up, a game announced while the follow-up fetch is on its way asks for the next:
    // that fetch may have been answered before the game began, and the loop's next is a minute away.
    void announcementWhileTheFollowUpIsSentAsksForTheNext()
    {
        auto m = started();
        QVERIFY(m);
        QVERIFY(listening(*m));
        QTRY_VERIFY(settled());
        const QByteArray before = compact({{u"ok"_s, true}}); // no game yet
        t->service().script(chatPath, {Scripted::with(Reply::bytes(before, "application/json"), 3000)});
        const qsizetype asked = t->service().requests(chatPath).size();
        const qint64 said =
            steer(R"({"say":{"type":"system","pseudo":"Velmora","message":"Bientôt un jeu"}})")[u"id"].i();
        QTRY_COMPARE(t->service().requests(chatPath).size(), asked + 1); // the follow-up, sent
        steer(R"({"game":"word"})");
        QTRY_VERIFY(m->since() > said); // the game's announcement, by the socket
        QVERIFY(!settled());            // while the follow-up is on its way
        QTRY_COMPARE_WITH_TIMEOUT(m->gameTitle(), u"🤫 Un mot secret est en jeu : trouve-le dans tes messages !"_s,
                                  10'000);
        QCOMPARE(count(u"fetch"_s), 3); // the first, the follow-up, the next
    }

    // What refused fetches show, and that a good fetch leaves it.
    void refusedFetch()
    {
        auto m = started(u"vipplus"_s);
        QVERIFY(m);
        QTRY_COMPARE(m->status(), u"Salon réservé aux VIP+."_s);
        QCOMPARE(count(u"wstoken"_s), 1);
        steer(R"({"vip":true,"vipplus":true})");
        QCoro::waitFor(m->poll(Tasks::Token()));
        QCOMPARE(m->status(), u"Salon réservé aux VIP+."_s); // a success does not clear it
        steer(R"({"refuse":"maintenance"})");
        QCoro::waitFor(m->poll(Tasks::Token()));
        QCOMPARE(m->status(), QString());
        steer(R"({"refuse":"","vip":false,"vipplus":false})");
        m->go(u"vip"_s);
        QTRY_COMPARE(m->status(), u"Salon réservé aux VIP."_s);
    }

    void bootFilter_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("emojis");
        QTest::addColumn<qint64>("maxLen");
        const QStringList defaults{u"😀"_s, u"😂"_s, u"😍"_s, u"🔥"_s, u"👏"_s, u"😮"_s, u"😢"_s, u"❤️"_s, u"👍"_s, u"👎"_s};
        QTest::newRow("only bad entries")
            << QByteArray(R"({"maxlen":"x","emojis":{"mine":["","abcdefghijkl"]}})") << defaults << 200LL;
        QTest::newRow("11 clusters kept") << QByteArray(R"({"maxlen":80,"emojis":{"mine":["abcdefghijk","",7]}})")
                                          << QStringList{u"abcdefghijk"_s, u"7"_s} << 80LL;
    }
    void bootFilter()
    {
        QFETCH(QByteArray, answer);
        // The start-up and the token request, in whichever order they come, both get it.
        t->service().script(chatPath, QList<Scripted>(2, Scripted::with(Reply::bytes(answer, "application/json"))));
        ChatModel m;
        m.setRoom(u"pub"_s);
        QTRY_VERIFY(count(u"fetch"_s) >= 1);
        m.stop();
        QTEST(m.emojis(), "emojis");
        QTEST(m.maxLen(), "maxLen");
    }
};

QTEST_MAIN(ChatConnectionTest)
#include "ChatConnectionTest.moc"

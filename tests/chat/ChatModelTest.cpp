// SPDX-License-Identifier: GPL-3.0-or-later
// The chat model against the development service's chat and socket, on the program's clock stepped
// by hand.

#include "Cells.h"
#include "ChatModel.h"
#include "Clock.h"
#include "RawSocketServer.h"
#include "SafeMarkdown.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::function<void(QTcpSocket *)>)
Q_DECLARE_METATYPE(std::function<void(ChatModel &)>)
Q_DECLARE_METATYPE(std::function<QString(ChatModel &)>)

namespace {
const QString chatPath = u"/chat/api.php"_s;

J json(const char *text)
{
    return J::parse(text);
}

// A list of message objects with these ids, announcements when `type` is "system".
QList<J> objects(qint64 from, qint64 to, const QString &type = {})
{
    QJsonArray list;
    for (qint64 id = from; id <= to; ++id)
        list.append(QJsonObject{{u"id"_s, id}, {u"type"_s, type}});
    return J(list).arr();
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QList<qint64> ids(ChatModel &m)
{
    QList<qint64> out;
    for (const Msg &msg : m.msgs()->list())
        out.append(msg.id);
    return out;
}
} // namespace

class ChatModelTest : public ServiceFixture
{
    Q_OBJECT
    // Steers the service's chat (see the development service's Chat).
    J steer(const QByteArray &json)
    {
        const Answer a = QCoro::waitFor(Site::api(u"/_dev/chat"_s, json, u"application/json"_s));
        [&] { QVERIFY2(a.ok(), a.json.json().constData()); }();
        return a.json;
    }
    // True once every request of the program's client has had its answer: what the model sent
    // by then (its requests leave at once when a wait ends) has reached the service.
    static bool settled()
    {
        const auto replies = Site::session().findChildren<QNetworkReply *>();
        return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); });
    }
    // How many chat requests of this action the service received.
    qsizetype count(const QString &action)
    {
        [] { QTRY_VERIFY(settled()); }();
        const auto all = t->service().requests(chatPath);
        return std::count_if(all.begin(), all.end(), [&](const RecordedRequest &r) {
            return QJsonDocument::fromJson(r.body)[u"action"] == action;
        });
    }
    // A model on "pub" once its first fetch has been applied.
    std::unique_ptr<ChatModel> started(const QString &room = u"pub"_s)
    {
        auto m = std::make_unique<ChatModel>();
        new QAbstractItemModelTester(m->msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest, m.get());
        m->setRoom(room);
        // The first fetch applied: it brings the demo poll, or a refusal.
        if (!QTest::qWaitFor([&m] { return !m->poll_().absent() || !m->status().isEmpty(); }))
            return nullptr;
        return m;
    }
    static void advance(qint64 ms) { Clock::instance().advance(ms); }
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
    // A model whose first socket goes to `url`: the start-up and the token request, in whichever order
    // they come, both get that address; later tokens come from the service again.
    std::unique_ptr<ChatModel> startedOn(const QString &url)
    {
        const QByteArray answer = compact({{u"token"_s, u"t"_s}, {u"url"_s, url}});
        t->service().script(chatPath, QList<Scripted>(2, Scripted::with(Reply::bytes(answer, "application/json"))));
        auto m = std::make_unique<ChatModel>();
        m->setRoom(u"pub"_s);
        return m;
    }
    // True once the model's socket is connected and the service counts it among the room's: the client
    // sees its handshake answered before the service has filed the socket, and a message said in
    // between would reach nobody; and the program's clock must not pass the handshake's time while
    // the answer is on its way.
    bool listening(ChatModel &m)
    {
        return QTest::qWaitFor(
            [&] { return m.socketConnected() && t->service().chat().sockets().connected(u"pub"_s) == 1; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        startService();
        Clock::instance().setManual(1'000'000'000);
    }
    void init()
    {
        freshStart();
        steer(R"({"clear":true})"); // no announcements asking for fetches of their own
    }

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

    // A socket that stays open but brings nothing for a minute is closed; each frame restarts the
    // minute; the loop then opens a fresh one 15 s later.
    void silentSocketIsReplaced()
    {
        auto m = started();
        QVERIFY(m);
        QVERIFY(listening(*m));
        advance(40'000);
        const qint64 said = steer(R"({"say":{"pseudo":"Lou","message":"coucou"}})")[u"id"].i();
        QTRY_COMPARE(m->msgs()->list().back().id, said);
        steer(R"({"silence":true})");
        advance(59'999);
        QVERIFY(m->socketRunning());
        const qint64 unheard = steer(R"({"say":{"pseudo":"Lou","message":"personne ?"}})")[u"id"].i();
        advance(1);
        QTRY_VERIFY(!m->socketRunning());
        QVERIFY(!m->msgs()->contains(unheard));
        QCOMPARE(count(u"wstoken"_s), 1);
        advance(15'000);
        QCOMPARE(count(u"wstoken"_s), 2);
        QVERIFY(listening(*m));
        const qint64 heard = steer(R"({"say":{"pseudo":"Lou","message":"re"}})")[u"id"].i();
        QTRY_COMPARE(m->msgs()->list().back().id, heard);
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

    // Frames and fetched lists applied in turn: the ids left, `online`, `since`.
    void frames_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("steps"); // a frame, or "add:" and a list of message objects
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("online");
        QTest::addColumn<qint64>("since");
        const QString m5 = uR"({"ev":"msg","msg":{"id":5,"message":"a"}})"_s;
        QTest::newRow("socket then fetch")
            << u"pub"_s << QStringList{m5, u"add:[{\"id\":5},{\"id\":6}]"_s} << QList<qint64>{5, 6} << QString() << 6LL;
        QTest::newRow("fetch then socket, lower id")
            << u"pub"_s << QStringList{u"add:[{\"id\":9}]"_s, m5, m5} << QList<qint64>{9, 5} << QString() << 9LL;
        QTest::newRow("two without id") << u"pub"_s << QStringList{u"add:[{\"message\":\"a\"},{\"message\":\"b\"}]"_s}
                                        << QList<qint64>{0} << QString() << 0LL;
        QTest::newRow("del") << u"pub"_s
                             << QStringList{u"add:[{\"id\":1},{\"id\":2},{\"id\":3}]"_s, uR"({"ev":"del","id":2})"_s,
                                            uR"({"ev":"del","id":"3"})"_s, uR"({"ev":"del","id":44})"_s}
                             << QList<qint64>{1} << QString() << 3LL;
        QTest::newRow("n on pub") << u"pub"_s << QStringList{uR"({"ev":"n","pub":12,"vip":3})"_s} << QList<qint64>{}
                                  << u"👥 12"_s << 0LL;
        QTest::newRow("n on vipplus") << u"vipplus"_s << QStringList{uR"({"ev":"n","pub":12,"vipplus":4.9})"_s}
                                      << QList<qint64>{} << u"👥 4"_s << 0LL;
        QTest::newRow("n without the channel")
            << u"vip"_s << QStringList{uR"({"ev":"n","pub":12})"_s} << QList<qint64>{} << QString() << 0LL;
        QTest::newRow("n on another room") << u"maison"_s << QStringList{uR"({"ev":"n","pub":12,"maison":5})"_s}
                                           << QList<qint64>{} << QString() << 0LL;
        QTest::newRow("unknown and malformed") << u"pub"_s
                                               << QStringList{uR"({"ev":"zzz","msg":{"id":1}})"_s,
                                                              uR"({"msg":{"id":2}})"_s,
                                                              u"null"_s,
                                                              uR"({"ev":"msg"})"_s,
                                                              uR"({"ev":"msg","msg":"x"})"_s,
                                                              u"[1]"_s}
                                               << QList<qint64>{} << QString() << 0LL;
    }
    void frames()
    {
        QFETCH(QString, channel);
        QFETCH(QStringList, steps);
        ChatModel m;
        QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.go(channel);
        m.stop(); // the lists alone, no loops
        for (const QString &step : steps) {
            if (step.startsWith(u"add:"))
                m.add(J::parse(step.mid(4).toUtf8()).arr());
            else
                m.event(J::parse(step.toUtf8()));
        }
        QTEST(ids(m), "ids");
        QTEST(m.online(), "online");
        QTEST(m.since(), "since");
    }

    void reactionsAndDeletions()
    {
        ChatModel m;
        m.add(json(R"([{"id":4,"reactions":{"🔥":{"n":2}}},{"id":5}])").arr());
        QCOMPARE(m.reacts().value(4)[u"🔥"][u"n"].i(), 2);
        m.event(json(R"({"ev":"del","id":4})"));
        QCOMPARE(ids(m), QList<qint64>{5});
        QVERIFY(m.reacts().contains(4)); // the record stays
        const QVariantList chips = m.msgs()->data(m.msgs()->index(0), ChatMessages::ReactionsRole).toList();
        QVERIFY(chips.isEmpty());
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

    // A list longer than the cap inserts only the rows that stay: none comes to go at once.
    void longListAppliesWhatStays()
    {
        ChatModel m;
        QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.add(objects(1, 100));
        qsizetype inserted = 0;
        connect(m.msgs(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
        // 50 to 100 are there already; 2000 comes early once, and 7 and 2049 again at the end.
        QList<J> list = objects(50, 2049) + objects(2049, 2049) + objects(7, 7);
        list.insert(1950 - 50, objects(2000, 2000).front());
        m.add(list);
        QCOMPARE(inserted, 150);
        QList<qint64> expected;
        for (qint64 id = 1900; id <= 2049; ++id) {
            if (id == 1950)
                expected.append(2000);
            if (id != 2000)
                expected.append(id);
        }
        QCOMPARE(ids(m), expected);
        QCOMPARE(m.since(), 2049);
    }

    // While the member reads above, the row read and those after it stay past the cap; past the
    // bound, the rows just after the 150 from the one read go, and the newest stay. Coming back
    // down, the next addition trims to the newest 150 again.
    void heldRowsStay_data()
    {
        QTest::addColumn<qint64>("last");  // the last id added, one at a time from 151
        QTest::addColumn<bool>("batch");   // all in one addition instead
        QTest::addColumn<qint64>("gapTo"); // the first id after the gap (0: none)
        QTest::newRow("within the bound") << 1150LL << false << 0LL;
        QTest::newRow("past the bound") << 6150LL << false << 6150LL - (ChatMessages::heldMax - 150) + 1;
        QTest::newRow("past it in one fetch") << 6150LL << true << 6150LL - (ChatMessages::heldMax - 150) + 1;
    }
    void heldRowsStay()
    {
        QFETCH(qint64, last);
        QFETCH(bool, batch);
        QFETCH(qint64, gapTo);
        ChatModel m;
        QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.add(objects(1, 150));
        m.msgs()->setReadFrom(100);
        if (batch) {
            m.add(objects(151, last));
        } else {
            for (qint64 id = 151; id <= last; ++id)
                m.add(objects(id, id));
        }
        QList<qint64> expected;
        for (qint64 id = 100; id <= last; ++id) {
            if (gapTo == 0 || id < 250 || id >= gapTo)
                expected.append(id);
        }
        QCOMPARE(ids(m), expected);
        QVERIFY(m.msgs()->rowCount() <= ChatMessages::heldMax);
        m.msgs()->setReadFrom(0);
        m.add(objects(last + 1, last + 1));
        QCOMPARE(m.msgs()->rowCount(), 150);
        QCOMPARE(m.msgs()->lastId(), last + 1);
    }

    // The row read deleted: the one after it is read, or the one before when none is left after it.
    void heldRowDeleted()
    {
        ChatModel m;
        m.add(objects(1, 150));
        m.msgs()->setReadFrom(100);
        m.event(json(R"({"ev":"del","id":100})"));
        QCOMPARE(m.msgs()->readFrom(), 101);
        m.applyFetch(json(R"({"deleted_ids":[101,102,149,150]})"));
        QCOMPARE(m.msgs()->readFrom(), 103);
        m.msgs()->setReadFrom(148);
        m.applyFetch(json(R"({"deleted_ids":[148]})"));
        QCOMPARE(m.msgs()->readFrom(), 147);
        m.add(objects(151, 400));
        QCOMPARE(m.msgs()->list().front().id, 147);
    }

    // Records are kept for the listed messages and the highest ids (a record may come before its
    // message), not for every id a service names.
    void reactionRecordsAreBounded()
    {
        ChatModel m;
        m.add(objects(1, 150));
        QJsonObject updates;
        const QJsonObject fire{{u"🔥"_s, QJsonObject{{u"n"_s, 1}}}};
        for (int id = 1; id <= 5000; ++id)
            updates.insert(QString::number(id), fire);
        m.applyFetch(J(QJsonObject{{u"react_updates"_s, updates}}));
        QCOMPARE(m.reacts().size(), 1000 + 150);
        for (qint64 id : {1, 150, 4001, 5000})
            QVERIFY2(m.reacts().contains(id), qPrintable(QString::number(id)));
        QVERIFY(!m.reacts().contains(4000));
        QCOMPARE(m.msgs()->data(m.msgs()->index(0), ChatMessages::ReactionsRole).toList().size(), 1);
        // Records coming with new messages prune too.
        QJsonArray more;
        for (int id = 6001; id <= 7000; ++id)
            more.append(QJsonObject{{u"id"_s, id}, {u"reactions"_s, fire}});
        m.add(J(more).arr());
        QCOMPARE(m.reacts().size(), 1000);
        QVERIFY(m.reacts().contains(6851) && m.reacts().contains(4151));
        QVERIFY(!m.reacts().contains(4150) && !m.reacts().contains(150));
    }

    // A key is an id when it is digits with an optional sign and nothing else.
    void reactionKeys()
    {
        ChatModel m;
        QJsonObject updates;
        for (const QString &key : {u"12\n"_s, u"+7"_s, u"-3"_s, u" 5"_s, u"5 "_s, u""_s, u"1e3"_s, u"٣"_s, u"8"_s})
            updates.insert(key, QJsonObject{{u"👍"_s, QJsonObject{{u"n"_s, 1}}}});
        m.applyFetch(J(QJsonObject{{u"react_updates"_s, updates}}));
        QList<qint64> keys = m.reacts().keys();
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, (QList<qint64>{-3, 7, 8}));
    }

    // What a row shows of a long text: cut at a grapheme boundary, with "…".
    void shownText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const qsizetype max = ChatMessages::shownMax;
        QTest::newRow("short") << u"Allez Léa 🔥"_s << u"Allez Léa 🔥"_s;
        QTest::newRow("at the bound") << QString(max, u'x') << QString(max, u'x');
        QTest::newRow("one more") << QString(max + 1, u'x') << QString(max, u'x') + u"…"_s;
        QTest::newRow("a megabyte") << QString(1 << 20, u'é') << QString(max, u'é') + u"…"_s;
        QTest::newRow("skin tone across the cut")
            << QString(max - 2, u'x') + u"👍🏽 et la suite"_s << QString(max - 2, u'x') + u"…"_s;
        QTest::newRow("flag across the cut") << QString(max - 1, u'x') + u"🇫🇷🇧🇪"_s << QString(max - 1, u'x') + u"…"_s;
        QTest::newRow("one endless cluster") << u"e"_s + QString(max + 10, QChar(0x301)) << u"…"_s;
    }
    void shownText()
    {
        QFETCH(QString, text);
        QTEST(ChatMessages::shown(text), "shown");
    }

    // A message a megabyte long, its author, its quote and an announcement: every role is cut.
    void longMessageRoles()
    {
        ChatModel m;
        const QString huge(1 << 20, u'a');
        m.add({J(QJsonObject{{u"id"_s, 1},
                             {u"message"_s, huge},
                             {u"pseudo"_s, huge},
                             {u"time"_s, huge},
                             {u"reply_to"_s, 9},
                             {u"reply_pseudo"_s, huge}}),
               J(QJsonObject{{u"id"_s, 2}, {u"type"_s, u"system"_s}, {u"message"_s, huge}})});
        for (int row : {0, 1}) {
            for (int role : {ChatMessages::TextRole, ChatMessages::ReadAloudRole, ChatMessages::PseudoRole,
                             ChatMessages::TimeRole, ChatMessages::QuoteRole}) {
                const QString shown = m.msgs()->data(m.msgs()->index(row), role).toString();
                QVERIFY2(shown.size() <= ChatMessages::shownMax + 1, qPrintable(QString::number(role)));
            }
        }
        QVERIFY(m.msgs()->data(m.msgs()->index(1), ChatMessages::ReadAloudRole).toString().endsWith(u"…"_s));
    }

    // The other texts of the service that the panel lays out are cut as a message is: a megabyte in
    // any of them would hold the window as long.
    void longTextsElsewhere_data()
    {
        using Arrive = std::function<void(ChatModel &)>;
        using Shown = std::function<QString(ChatModel &)>;
        QTest::addColumn<Arrive>("arrive");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("expected");
        const QString huge(1 << 20, u'a');
        const QString cut = QString(ChatMessages::shownMax, u'a') + u"…"_s;
        const auto fetched = [](const QJsonObject &answer) {
            return Arrive([answer](ChatModel &m) { m.applyFetch(J(answer)); });
        };
        const auto answered = [this](const Reply &reply) {
            return Arrive([this, reply](ChatModel &m) {
                t->service().script(chatPath, {Scripted::with(reply)});
                QCoro::waitFor(m.command(u"/hype"_s));
            });
        };
        const Shown title = [](ChatModel &m) { return m.gameTitle(); };
        QTest::newRow("quiz question") << fetched(
            {{u"game"_s, QJsonObject{{u"type"_s, u"quiz"_s}, {u"question"_s, huge}}}})
                                       << title << u"🎮 "_s + cut;
        QTest::newRow("secret word prompt") << fetched({{u"game"_s, QJsonObject{{u"prompt"_s, huge}}}}) << title << cut;
        QTest::newRow("quiz choice") << fetched(
            {{u"game"_s,
              QJsonObject{{u"type"_s, u"quiz"_s}, {u"mcq"_s, true}, {u"choices"_s, QJsonObject{{u"A"_s, huge}}}}}})
                                     << Shown([](ChatModel &m) { return column(m.gameChoices(), "label").value(0); })
                                     << u"A. "_s + QString(ChatMessages::shownMax - 3, u'a') + u"…"_s;
        QTest::newRow("poll question") << fetched({{u"cpoll"_s, QJsonObject{{u"q"_s, huge}}}})
                                       << Shown([](ChatModel &m) { return m.pollQuestion(); }) << u"📊 "_s + cut;
        QTest::newRow("poll option") << fetched({{u"cpoll"_s,
                                                  QJsonObject{{u"q"_s, u"?"_s},
                                                              {u"opts"_s, QJsonArray{huge}},
                                                              {u"counts"_s, QJsonArray{1}},
                                                              {u"total"_s, 1},
                                                              {u"mine"_s, 0}}}})
                                     << Shown([](ChatModel &m) { return m.pollOptions().value(0); })
                                     << u"✔ "_s + cut + u"  100 %"_s;
        QTest::newRow("reaction chip") << Arrive([huge](ChatModel &m) {
            m.add({J(QJsonObject{{u"id"_s, 5}})});
            m.applyFetch(J(QJsonObject{
                {u"react_updates"_s, QJsonObject{{u"5"_s, QJsonObject{{huge, QJsonObject{{u"n"_s, 3}}}}}}}}));
        }) << Shown([](ChatModel &m) {
            const QVariantList chips = m.msgs()->data(m.msgs()->index(0), ChatMessages::ReactionsRole).toList();
            return chips.value(0).toMap().value(u"label"_s).toString();
        }) << cut;
        const Shown status = [](ChatModel &m) { return m.status(); };
        QTest::newRow("info line") << answered(Reply::ok({{u"info"_s, huge}})) << status << cut;
        QTest::newRow("refusal") << answered(Reply::error(400, u"nope"_s, huge)) << status << cut;
    }
    void longTextsElsewhere()
    {
        QFETCH(std::function<void(ChatModel &)>, arrive);
        QFETCH(std::function<QString(ChatModel &)>, shown);
        ChatModel m;
        arrive(m);
        QTEST(shown(m), "expected");
    }

    // A record of a hundred thousand options, choices or reactions shows as many controls as a panel
    // holds: the first options and choices, the reactions most given.
    void manyItemsElsewhere_data()
    {
        using Shown = std::function<QStringList(ChatModel &)>;
        QTest::addColumn<QJsonObject>("fetch");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("first");
        constexpr int many = 100'000;
        QJsonArray opts, counts;
        QJsonObject choices, reactions;
        for (int i = 0; i < many; ++i) {
            opts.append(QString::number(i));
            counts.append(0);
            choices.insert(u"%1"_s.arg(i, 6, 10, QChar(u'0')), u"c"_s);
            reactions.insert(u"r%1"_s.arg(i), QJsonObject{{u"n"_s, i == 77'777 ? 9 : 1}});
        }
        QTest::newRow("poll options")
            << QJsonObject{{u"cpoll"_s, QJsonObject{{u"q"_s, u"?"_s}, {u"opts"_s, opts}, {u"counts"_s, counts}}}}
            << Shown([](ChatModel &m) { return m.pollOptions(); }) << u"0"_s;
        QTest::newRow("quiz choices")
            << QJsonObject{{u"game"_s, QJsonObject{{u"type"_s, u"quiz"_s}, {u"mcq"_s, true}, {u"choices"_s, choices}}}}
            << Shown([](ChatModel &m) { return column(m.gameChoices(), "label"); }) << u"000000. c"_s;
        QTest::newRow("reaction chips")
            << QJsonObject{{u"react_updates"_s, QJsonObject{{u"5"_s, reactions}}}} << Shown([](ChatModel &m) {
                   QStringList labels;
                   for (const QVariant &chip : m.msgs()->data(m.msgs()->index(0), ChatMessages::ReactionsRole).toList())
                       labels.append(chip.toMap().value(u"label"_s).toString());
                   return labels;
               })
            << u"r0"_s;
    }
    void manyItemsElsewhere()
    {
        QFETCH(QJsonObject, fetch);
        QFETCH(std::function<QStringList(ChatModel &)>, shown);
        ChatModel m;
        m.add({J(QJsonObject{{u"id"_s, 5}})});
        m.applyFetch(J(fetch));
        const QStringList items = shown(m);
        QCOMPARE(items.size(), ChatMessages::shownItemsMax);
        QTEST(items.first(), "first");
        if (QTest::currentDataTag() == QByteArray("reaction chips"))
            QVERIFY(items.contains(u"r77777"_s)); // the one given most
    }

    // Servers that misbehave on the socket: each socket is closed as failed, at once, and the next
    // comes 15 s later with a fresh token.
    void hostileSockets_data()
    {
        using Server = RawSocketServer;
        QTest::addColumn<int>("handshake");
        QTest::addColumn<std::function<void(QTcpSocket *)>>("then");
        const auto msg = Server::frame(1, R"({"ev":"msg","msg":{"id":77,"message":"pris"}})");
        QTest::newRow("frame over a mebibyte")
            << int(Server::Handshake::Right)
            << std::function([msg](QTcpSocket *s) { s->write(Server::frame(1, QByteArray(2 << 20, ' ')) + msg); });
        QTest::newRow("fragments without end") << int(Server::Handshake::Right) << std::function([](QTcpSocket *s) {
            s->write(Server::frame(1, "{", false));
            Server::feed(s, Server::frame(0, QByteArray(64 * 1024, ' '), false), 2 << 20);
        });
        QTest::newRow("pings, answers unread") << int(Server::Handshake::Right) << std::function([](QTcpSocket *s) {
            Server::stopReading(s);
            Server::feed(s, Server::frame(9, QByteArray(125, 'p')).repeated(512), 64 << 20);
        });
        QTest::newRow("wrong accept key")
            << int(Server::Handshake::WrongAccept) << std::function([msg](QTcpSocket *s) { s->write(msg); });
        QTest::newRow("endless header line")
            << int(Server::Handshake::EndlessHeader) << std::function<void(QTcpSocket *)>();
    }
    void hostileSockets()
    {
        QFETCH(int, handshake);
        QFETCH(std::function<void(QTcpSocket *)>, then);
        RawSocketServer server(RawSocketServer::Handshake(handshake), then);
        auto m = startedOn(server.url());
        QTRY_COMPARE(server.connections(), 1);
        QTRY_COMPARE(server.open(), 0);
        QVERIFY(!m->socketRunning());
        QVERIFY(!m->msgs()->contains(77));
        QCOMPARE(count(u"wstoken"_s), 1);
        advance(15'000);
        QCOMPARE(count(u"wstoken"_s), 2);
        QVERIFY(listening(*m));
    }

    // A service that takes the connection and never answers the handshake: closed after 10 s.
    void unansweredHandshake()
    {
        RawSocketServer server(RawSocketServer::Handshake::None);
        auto m = startedOn(server.url());
        QTRY_COMPARE(server.connections(), 1);
        QTRY_VERIFY(settled());
        advance(9'999);
        QVERIFY(m->socketRunning());
        QCOMPARE(server.open(), 1);
        advance(1);
        QTRY_COMPARE(server.open(), 0);
        QVERIFY(!m->socketRunning());
        advance(15'000);
        QCOMPARE(count(u"wstoken"_s), 2);
    }

    // A frame a little under the bound is taken whole.
    void largeFrameIsTaken()
    {
        const QByteArray text(1000 * 1000, 'a');
        RawSocketServer server(RawSocketServer::Handshake::Right, [&](QTcpSocket *s) {
            s->write(RawSocketServer::frame(1, R"({"ev":"msg","msg":{"id":5,"message":")" + text + R"("}})"));
        });
        auto m = startedOn(server.url());
        QTRY_VERIFY(m->msgs()->contains(5));
        QVERIFY(m->socketRunning());
        QCOMPARE(server.open(), 1);
        QCOMPARE(m->msgs()->list().front().j[u"message"].s().size(), text.size());
    }

    void socketFrames()
    {
        auto m = started();
        QVERIFY(m);
        QVERIFY(listening(*m));
        const qint64 said = steer(R"({"say":{"pseudo":"Lou","message":"coucou"}})")[u"id"].i();
        QTRY_COMPARE(m->msgs()->list().back().id, said); // by the socket, before any fetch
        QCOMPARE(m->since(), said);
        steer(R"({"online":{"pub":41}})");
        QTRY_COMPARE(m->online(), u"👥 42"_s); // the base and this socket
        steer(QByteArray("{\"delete\":") + QByteArray::number(said) + "}");
        QTRY_VERIFY(!m->msgs()->contains(said));
        const auto before = ids(*m);
        steer(R"({"garbage":true})");
        const qint64 after = steer(R"({"say":{"pseudo":"Lou","message":"encore"}})")[u"id"].i();
        QTRY_COMPARE(m->msgs()->list().back().id, after);
        QCOMPARE(ids(*m), before + QList<qint64>{after}); // the garbage added nothing
    }

    void gameStampResetsAnswered()
    {
        auto m = started();
        QVERIFY(m);
        QAbstractItemModelTester choices(m->gameChoices(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(!m->game().absent());
        QCOMPARE(column(m->gameChoices(), "label"), (QStringList{u"A. Hugo"_s, u"B. Léa"_s, u"C. Inès"_s}));
        QCOMPARE(column(m->gameChoices(), "key"), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCoro::waitFor(m->answer(u"B"_s));
        QCOMPARE(m->status(), u"Bonne réponse !"_s);
        QVERIFY(m->answered());
        QCoro::waitFor(m->poll(Tasks::Token()));
        QVERIFY(m->answered()); // the same game
        steer(R"({"game":"quiz"})");
        QCoro::waitFor(m->poll(Tasks::Token()));
        QVERIFY(!m->answered());
        QCoro::waitFor(m->answer(u"A"_s));
        QCOMPARE(m->status(), u"Mauvaise réponse…"_s);
        steer(R"({"game":null})");
        QCoro::waitFor(m->poll(Tasks::Token()));
        QCOMPARE(m->status(), QString()); // what was said of the answer went with its game
        QVERIFY(m->game().absent());
        QCOMPARE(m->gameChoices()->count(), 0);
        QCOMPARE(m->gameStarted(), 0);
        QVERIFY(!m->answered());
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

    // Every action: its keys as sent, and the status it leaves.
    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("requests"); // the action's, and the fetch after it
        QTest::newRow("send") << u"send"_s << QJsonObject{{u"message"_s, u"salut"_s}, {u"reply_to"_s, 3}} << QString()
                              << 2;
        QTest::newRow("send refused") << u"send"_s << QJsonObject{{u"message"_s, u" "_s}, {u"reply_to"_s, 0}}
                                      << u"Message non envoyé : Message vide."_s << 1;
        QTest::newRow("command") << u"command"_s << QJsonObject{{u"message"_s, u"/hype"_s}, {u"reply_to"_s, 0}}
                                 << u"⚡ Hype envoyée, merci !"_s << 2;
        QTest::newRow("command refused") << u"command"_s << QJsonObject{{u"message"_s, u"/zz"_s}, {u"reply_to"_s, 0}}
                                         << u"Commande inconnue."_s << 1;
        QTest::newRow("answer") << u"quiz_answer"_s << QJsonObject{{u"answer"_s, u"B"_s}} << u"Bonne réponse !"_s << 2;
        QTest::newRow("vote") << u"poll_vote"_s << QJsonObject{{u"opt"_s, 1}} << QString() << 1;
        QTest::newRow("vote refused") << u"poll_vote"_s << QJsonObject{{u"opt"_s, 9}} << u"Option inconnue."_s << 1;
        QTest::newRow("react") << u"react"_s << QJsonObject{{u"msg_id"_s, 2}, {u"emoji"_s, u"🔥"_s}} << QString() << 2;
        QTest::newRow("draw") << u"vipcode"_s << QJsonObject{{u"code"_s, u"VIP-3F2A9C"_s}} << u"🎁 Tu participes !"_s
                              << 1;
        QTest::newRow("draw refused") << u"vipcode"_s << QJsonObject{{u"code"_s, u"VIP-000000"_s}}
                                      << u"Code invalide ou concours terminé."_s << 1;
        QTest::newRow("report") << u"report"_s
                                << QJsonObject{{u"msg_id"_s, 2}, {u"reason"_s, u"Signalé depuis l'appli Mac"_s}}
                                << u"Merci, le message a été signalé à la modération."_s << 1;
    }
    void actions()
    {
        QFETCH(QString, action);
        QFETCH(QJsonObject, keys);
        steer(R"({"say":{"id":2,"pseudo":"Lou","message":"coucou"}})");
        ChatModel m; // no loops: only the action's own requests
        const qsizetype before = t->service().requests(chatPath).size();
        if (action == u"send")
            QCoro::waitFor(m.send(keys[u"message"].toString(), keys[u"reply_to"].toInteger()));
        else if (action == u"command")
            QCoro::waitFor(m.command(keys[u"message"].toString()));
        else if (action == u"quiz_answer")
            QCoro::waitFor(m.answer(keys[u"answer"].toString()));
        else if (action == u"poll_vote")
            QCoro::waitFor(m.vote(keys[u"opt"].toInteger()));
        else if (action == u"react")
            QCoro::waitFor(m.react(keys[u"msg_id"].toInteger(), keys[u"emoji"].toString()));
        else if (action == u"vipcode")
            QCoro::waitFor(m.enterDraw(keys[u"code"].toString()));
        else
            QCoro::waitFor(m.report(keys[u"msg_id"].toInteger()));
        QTEST(m.status(), "status");
        const RecordedRequest r = t->service().requests(chatPath).at(before);
        QJsonObject expected = keys;
        expected.insert(u"action"_s, action == u"command" ? u"send"_s : action);
        if (action != u"react")
            expected.insert(u"channel"_s, u"pub"_s);
        QCOMPARE(QJsonDocument::fromJson(r.body).object(), expected);
        // Accepted sends, commands, answers and reactions fetch after (and that fetch's
        // announcements may fetch again); nothing else fetches.
        QFETCH(int, requests);
        QCOMPARE(count(u"fetch"_s) > 0, requests == 2);
    }

    void voteShowsResults()
    {
        ChatModel m;
        QCoro::waitFor(m.poll(Tasks::Token()));
        QCOMPARE(m.pollOptions(), (QStringList{u"Léa"_s, u"Hugo"_s, u"Inès"_s}));
        QCoro::waitFor(m.vote(1));
        QCOMPARE(m.pollOptions(), (QStringList{u"Léa  52 %"_s, u"✔ Hugo  34 %"_s, u"Inès  13 %"_s}));
    }

    // A fetch asked before the vote and answered after it does not take the results away.
    void voteOutlivesAnEarlierFetch()
    {
        ChatModel m;
        QCoro::waitFor(m.poll(Tasks::Token()));
        const QByteArray before = QJsonDocument(QJsonObject{{u"ok"_s, true}, {u"cpoll"_s, m.poll_().value()}}).toJson();
        t->service().script(chatPath, {Scripted::with(Reply::bytes(before, "application/json"), 500)});
        const qsizetype asked = t->service().requests(chatPath).size();
        QCoro::Task<> fetch = m.poll(Tasks::Token());
        QTRY_COMPARE(t->service().requests(chatPath).size(), asked + 1);
        QCoro::waitFor(m.vote(1));
        QCoro::waitFor(std::move(fetch));
        QCOMPARE(m.pollOptions(), (QStringList{u"Léa  52 %"_s, u"✔ Hugo  34 %"_s, u"Inès  13 %"_s}));
    }

    // Announcements: no picture from anywhere, raw HTML shown as text, code and links as written;
    // the draw code and its words.
    void announcements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("plain"); // what shows, "" when only the two rules above matter
        QTest::addColumn<QString>("link");  // then the one link it holds, if any
        QTest::newRow("image") << u"**Concours VIP** ![pub](http://127.0.0.1:9/x.png) VIP-3F2A9C"_s << u"VIP-3F2A9C"_s
                               << u"Concours VIP 🖼 pub VIP-3F2A9C"_s << u"http://127.0.0.1:9/x.png"_s;
        QTest::newRow("escaped image") << u"\\![a](http://127.0.0.1:9/x.png)"_s << QString() << QString() << QString();
        QTest::newRow("reference image") << u"![a][r]\n\n[r]: http://127.0.0.1:9/x.png"_s << QString() << QString()
                                         << QString();
        QTest::newRow("html image") << u"Concours VIP <img src=\"http://127.0.0.1:9/x.png\"> vip-3f2a9c"_s << QString()
                                    << u"Concours VIP <img src=\"http://127.0.0.1:9/x.png\"> vip-3f2a9c"_s << QString();
        QTest::newRow("raw html") << u"<b>gras</b> <a href=\"http://127.0.0.1:9/\">x</a>"_s << QString()
                                  << u"<b>gras</b> <a href=\"http://127.0.0.1:9/\">x</a>"_s << QString();
        QTest::newRow("code span") << u"Tape `a<b && c>d` puis *entrée*"_s << QString()
                                   << u"Tape a<b && c>d puis entrée"_s << QString();
        QTest::newRow("autolink") << u"Règles : <https://velmora.fr/regles?a=1&b=2>"_s << QString()
                                  << u"Règles : https://velmora.fr/regles?a=1&b=2"_s
                                  << u"https://velmora.fr/regles?a=1&b=2"_s;
        QTest::newRow("code without the words") << u"Gagne avec VIP-3F2A9C"_s << QString() << QString() << QString();
        QTest::newRow("code not hexadecimal") << u"Concours VIP : VIP-3F2A9G"_s << QString() << QString() << QString();
    }
    void announcements()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, link);
        QTEST(ChatMessages::drawCode(text), "code");
        QTextDocument document;
        document.setHtml(SafeMarkdown::html(text)); // as a rich text item reads it
        QStringList links;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QVERIFY2(!it.fragment().charFormat().isImageFormat(), qPrintable(document.toPlainText()));
                if (it.fragment().charFormat().isAnchor())
                    links.append(it.fragment().charFormat().anchorHref());
            }
        }
        QVERIFY(!document.toPlainText().contains(u"\uFFFC"_s));
        if (!plain.isEmpty()) {
            QCOMPARE(document.toPlainText(), plain);
            QCOMPARE(SafeMarkdown::plain(text), plain);
            QCOMPARE(links, link.isEmpty() ? QStringList() : QStringList{link});
        }
    }

    void sendable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("maxLen");
        QTest::addColumn<QString>("sent");
        QTest::newRow("spaces only") << u"  \t "_s << 200LL << QString();
        QTest::newRow("trimmed, not line breaks") << u"\t a b \n "_s << 200LL << u"a b \n"_s;
        QTest::newRow("250 to 200") << QString(250, u'x') << 200LL << QString(200, u'x');
        QTest::newRow("emoji at the cut") << u"ab👍🏽c"_s << 3LL << u"ab👍🏽"_s;
        QTest::newRow("flag at the cut") << u"a🇫🇷🇧🇪"_s << 2LL << u"a🇫🇷"_s;
    }
    void sendable()
    {
        QFETCH(QString, text);
        QFETCH(qint64, maxLen);
        QTEST(ChatModel::sendable(text, maxLen), "sent");
    }

    // An edit past the limit takes only what fits of what it brought, wherever it was made.
    void fitted_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qint64>("maxLen");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("within") << u"ab"_s << u"abc"_s << 3LL << u"abc"_s;
        QTest::newRow("typed at the end") << u"abc"_s << u"abcd"_s << 3LL << u"abc"_s;
        QTest::newRow("typed in the middle") << u"abc"_s << u"abXc"_s << 3LL << u"abc"_s;
        QTest::newRow("pasted, part fits") << u"ab"_s << u"aXYZb"_s << 4LL << u"aXYb"_s;
        QTest::newRow("emoji kept whole") << u"ab"_s << u"ab👍🏽👍🏽"_s << 3LL << u"ab👍🏽"_s;
        QTest::newRow("one emoji for another") << u"a👍"_s << u"a👎b"_s << 2LL << u"a👎"_s;
        QTest::newRow("539 pasted") << QString() << QString(539, u'y') << 200LL << QString(200, u'y');
        QTest::newRow("limit went down") << u"abcdef"_s << u"abcdef"_s << 4LL << u"abcd"_s;
    }
    void fitted()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(qint64, maxLen);
        QTEST(ChatModel::fitted(before, after, maxLen), "fitted");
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

QTEST_MAIN(ChatModelTest)
#include "ChatModelTest.moc"

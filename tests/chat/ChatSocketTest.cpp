// SPDX-License-Identifier: GPL-3.0-or-later
// The chat's socket on the program's clock stepped by hand: the development service's frames and
// silence, and servers whose handshake or frames misbehave.

#include "ChatFixture.h"
#include "RawSocketServer.h"

#include <QTcpSocket>

using namespace ChatTesting;

Q_DECLARE_METATYPE(std::function<void(QTcpSocket *)>)

class ChatSocketTest : public ChatFixture
{
    Q_OBJECT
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

private Q_SLOTS:
    void initTestCase() { startService(Time::Manual); }
    void init() { fresh(); }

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
};

QTEST_MAIN(ChatSocketTest)
#include "ChatSocketTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the chat model's tests stand on: the development service's chat and socket, steered through
// its controls, and the program's clock stepped by hand.

#include "ChatModel.h"
#include "Clock.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace ChatTesting {
inline const QString chatPath = u"/chat/api.php"_s;

// A list of message objects with these ids, announcements when `type` is "system".
inline QList<J> objects(qint64 from, qint64 to, const QString &type = {})
{
    QJsonArray list;
    for (qint64 id = from; id <= to; ++id)
        list.append(QJsonObject{{u"id"_s, id}, {u"type"_s, type}});
    return J(list).arr();
}

inline QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QList<qint64> ids(ChatModel &m)
{
    QList<qint64> out;
    for (const Msg &msg : m.msgs()->list())
        out.append(msg.id);
    return out;
}
} // namespace ChatTesting

class ChatFixture : public ServiceFixture
{
protected:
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
        const auto all = t->service().requests(ChatTesting::chatPath);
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
    // True once the model's socket is connected and the service counts it among the room's: the client
    // sees its handshake answered before the service has filed the socket, and a message said in
    // between would reach nobody; and the program's clock must not pass the handshake's time while
    // the answer is on its way.
    bool listening(ChatModel &m)
    {
        return QTest::qWaitFor(
            [&] { return m.socketConnected() && t->service().chat().sockets().connected(u"pub"_s) == 1; });
    }

    // Before each test, a fresh service with no announcements asking for fetches of their own.
    void fresh()
    {
        freshStart();
        steer(R"({"clear":true})");
    }
};

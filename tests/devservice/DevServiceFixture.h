// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A development service on loopback and a plain client of it, for the service's own tests.

#include "DevService.h"
#include "Messages.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTest>

using namespace Qt::StringLiterals;

inline const QByteArray jsonType = "application/json; charset=utf-8";
inline const QByteArray htmlType = "text/html; charset=utf-8";
inline const QByteArray formType = "application/x-www-form-urlencoded";
inline const QString me = u"/api/v1/me.php"_s;
inline const QString friends = u"/sys/friends.php"_s;

// What a plain client saw of one answer; status 0 when no HTTP answer came.
struct Seen
{
    int status = -1; // -1: nothing within the time-out
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray type, location, body;

    // A body that is not a JSON object gives an empty object, so a comparison with the expected
    // keys fails instead of crashing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Waits by running the event loop, which also lets a service living in the same process answer.
// The reply is not deleted here, so a caller may still read its headers, but its body has been
// read out.
inline Seen seen(QNetworkReply *reply, int timeoutMs = 5000)
{
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, timeoutMs))
        return {};
    // The values fill Seen by position and must follow the order of its fields. Without an HTTP
    // answer the attribute is an invalid QVariant, whose toInt() gives the status 0.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
            reply->rawHeader("Content-Type"), reply->rawHeader("Location"), reply->readAll()};
}

inline QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

class DevServiceFixture : public QObject
{
protected:
    QNetworkRequest request(const QString &path) const
    {
        QNetworkRequest r(QUrl(m_service->origin() + path));
        r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Redirects are not followed, so a test sees the 302 itself and its Location.
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        return r;
    }
    QNetworkReply *startGet(const QString &path) { return m_net->get(request(path)); }
    Seen get(const QString &path) { return seen(startGet(path)); }
    Seen post(const QString &path, const QByteArray &body, const QByteArray &type = formType)
    {
        QNetworkRequest r = request(path);
        r.setHeader(QNetworkRequest::ContentTypeHeader, type);
        return seen(m_net->post(r, body));
    }
    // Both arguments are pasted into the JSON text as they are: answers must be valid JSON
    // already, and path must hold no quote or backslash.
    Seen script(const QString &path, const QByteArray &answers)
    {
        return post(u"/_dev/script"_s, "{\"path\":\"" + path.toUtf8() + "\",\"answers\":" + answers + '}',
                    "application/json");
    }
    void useSession(const QByteArray &session)
    {
        m_net->cookieJar()->setCookiesFromUrl({QNetworkCookie("VLSESS", session)}, QUrl(m_service->origin()));
    }
    // One action of the chat endpoint, as the client posts it.
    QJsonObject chat(const QJsonObject &keys)
    {
        const Seen answer = post(u"/chat/api.php"_s, QJsonDocument(keys).toJson(), "application/json");
        // On failure QCOMPARE does a plain return, which does not compile in a function that
        // returns a value, so it sits in a void lambda. The failure is recorded and chat() still
        // returns the body.
        [&] { QCOMPARE(answer.status, 200); }();
        return answer.json();
    }
    QJsonObject fetch(qint64 since)
    {
        return chat({{u"action"_s, u"fetch"_s}, {u"channel"_s, u"maison"_s}, {u"since_id"_s, since}});
    }
    // Puts a new session of the demo member into the client's cookies, as a signed-in client has.
    QByteArray signIn()
    {
        const QByteArray session = m_service->signIn();
        useSession(session);
        return session;
    }

    // Makes a new service and a new client with an empty cookie jar, so neither sessions nor
    // cookies carry over from an earlier test. The manager takes ownership of the jar.
    void start()
    {
        m_service = std::make_unique<DevService>();
        QVERIFY(m_service->start() != 0);
        m_net = std::make_unique<QNetworkAccessManager>();
        m_net->setCookieJar(new QNetworkCookieJar);
    }
    // The client goes first, so that its replies and connections are gone before the service they
    // talk to.
    void stop()
    {
        m_net.reset();
        m_service.reset();
    }

    std::unique_ptr<DevService> m_service;
    std::unique_ptr<QNetworkAccessManager> m_net;
};

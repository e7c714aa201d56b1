// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordedRequest.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class QWebSocket;
class QWebSocketServer;

// The chat's receive-only WebSocket beside the HTTP server, on a port of its own. A connection is
// let in only with a fresh single-use token handed out by "wstoken" for the same member and
// channel, the service's own Origin and the member's session cookie; anything else is closed at
// once. Every five seconds each socket gets the online counts ("n").
class ChatSockets : public QObject
{
    Q_OBJECT
public:
    struct Grant
    {
        QByteArray session;
        QString channel;
        qint64 expiresMs = 0;
    };
    // Tells whether a handshake may go on: the origin the service expects and the live sessions.
    using SessionOf = std::function<QByteArray(const RecordedRequest &)>;

    ChatSockets(QString origin, SessionOf sessionOf, QObject *parent = nullptr);
    ~ChatSockets() override;

    // The socket address ("ws://127.0.0.1:PORT/chat"), listening from the first call.
    QString url();
    // A new token for the member's session on a channel, valid for 30 seconds and one connection.
    QString grant(const QByteArray &session, const QString &channel);

    // The programmes' rooms are one public room; the VIP rooms are their own.
    static QString roomOf(const QString &channel);

    // To every socket of the room ("" : of every room).
    void broadcast(const QString &room, const QJsonObject &frame);
    // Every socket gets invalid and unknown frames that a client must drop.
    void garbage();
    void dropAll();
    // The sockets open now stay open but get nothing more: a stalled connection.
    void silence();
    void reset();

    qsizetype connected(const QString &room) const;
    // The handshakes received, as requests of the path "/chat/ws" (headers and query).
    QList<RecordedRequest> handshakes() const { return m_handshakes; }
    // Called on each connection and departure, so the service can send the online counts.
    std::function<void()> onPresence;

private:
    void accept();
    bool allowed(const RecordedRequest &handshake, QString *channel);
    void send(QWebSocket *socket, const QJsonObject &frame);

    QString m_origin;
    SessionOf m_sessionOf;
    QWebSocketServer *m_server;
    QHash<QString, Grant> m_tokens;
    QHash<QWebSocket *, QString> m_sockets; // socket -> room
    QSet<QWebSocket *> m_silent;
    QList<RecordedRequest> m_handshakes;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatSockets.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 tokenLifeMs = 30'000;

QString randomToken()
{
    // 12 bytes make exactly 16 base64 characters, so there is no "=" at the end.
    quint32 words[3];
    QRandomGenerator::system()->fillRange(words);
    // "+" and "/" in the token make the client's percent-encoding matter.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toBase64());
}

// Puts the socket's opening request in the form of an HTTP one, so that the same session lookup
// serves both.
RecordedRequest handshakeOf(QWebSocket *socket)
{
    const QNetworkRequest &request = socket->request();
    RecordedRequest r;
    r.method = u"GET"_s;
    r.path = u"/chat/ws"_s;
    // Left encoded; allowed() does the decoding, once.
    r.query = request.url().query(QUrl::FullyEncoded);
    for (const QByteArray &name : request.rawHeaderList())
        r.headers.append({name, request.rawHeader(name)});
    // allowed() needs an Origin header, so the socket's own origin stands in when the header list
    // has none.
    if (r.header("Origin").isEmpty() && !socket->origin().isEmpty())
        r.headers.append({"Origin", socket->origin().toUtf8()});
    return r;
}
} // namespace

ChatSockets::ChatSockets(QString origin, SessionOf sessionOf, QObject *parent)
    : QObject(parent),
      m_origin(std::move(origin)),
      m_sessionOf(std::move(sessionOf)),
      m_server(new QWebSocketServer(u"velmora-devservice"_s, QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &ChatSockets::accept);
}

// Sockets go before the object does, and without a call to onPresence, whose owner may already be
// partly destroyed.
ChatSockets::~ChatSockets()
{
    dropAll();
}

QString ChatSockets::url()
{
    // Listens at the first call, on a free port the system picks (0); later calls return the same
    // port.
    if (!m_server->isListening())
        m_server->listen(QHostAddress::LocalHost, 0);
    return u"ws://127.0.0.1:%1/chat"_s.arg(m_server->serverPort());
}

QString ChatSockets::grant(const QByteArray &session, const QString &channel)
{
    const QString token = randomToken();
    m_tokens.insert(token, {session, channel, QDateTime::currentMSecsSinceEpoch() + tokenLifeMs});
    return token;
}

// Every condition must hold: a known token, still in time, the same session, the same channel and
// the service's own origin. `channel` is filled in whatever the result.
bool ChatSockets::allowed(const RecordedRequest &handshake, QString *channel)
{
    const QUrlQuery query(handshake.query);
    // take() removes the token, so it serves once, even if a later condition fails. An unknown
    // token gives a Grant with an empty session, which is refused below.
    const Grant grant = m_tokens.take(query.queryItemValue(u"token"_s, QUrl::FullyDecoded));
    *channel = query.queryItemValue(u"ch"_s, QUrl::FullyDecoded);
    const QByteArray session = m_sessionOf(handshake);
    return !grant.session.isEmpty() && grant.expiresMs >= QDateTime::currentMSecsSinceEpoch()
        && grant.session == session && grant.channel == *channel
        && QString::fromUtf8(handshake.header("Origin")) == m_origin;
}

void ChatSockets::accept()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        const RecordedRequest handshake = handshakeOf(socket);
        // Recorded before the check, so refused handshakes are kept too.
        m_handshakes.append(handshake);
        QString channel;
        if (!allowed(handshake, &channel)) {
            // The handshake is already complete at this point, so the refusal is a close code and
            // not an HTTP status.
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, u"forbidden"_s);
            socket->deleteLater();
            continue;
        }
        // Before onPresence, so that the new socket is in the counts it sends.
        m_sockets.insert(socket, roomOf(channel));
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_silent.remove(socket);
            // Only a socket still in the map is handled here; dropAll() empties the map first and
            // deletes the sockets itself.
            if (m_sockets.remove(socket)) {
                socket->deleteLater();
                if (onPresence)
                    onPresence();
            }
        });
        if (onPresence)
            onPresence();
    }
}

// A silenced socket stays open and still counts in connected(); only its frames are withheld.
void ChatSockets::send(QWebSocket *socket, const QJsonObject &frame)
{
    if (m_silent.contains(socket))
        return;
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

QString ChatSockets::roomOf(const QString &channel)
{
    return channel == u"vip" || channel == u"vipplus" ? channel : u"pub"_s;
}

void ChatSockets::broadcast(const QString &room, const QJsonObject &frame)
{
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it) {
        if (room.isEmpty() || it.value() == room)
            send(it.key(), frame);
    }
}

// Writes to the sockets directly, because send() takes only JSON objects, and so repeats the test
// for silence. The last text lacks its closing brace.
void ChatSockets::garbage()
{
    for (QWebSocket *socket : m_sockets.keys()) {
        if (m_silent.contains(socket))
            continue;
        // Well-formed JSON in a binary frame: the frame's type is what sets it apart from a real
        // message.
        socket->sendBinaryMessage(R"({"ev":"msg","msg":{"id":900000001}})");
        for (const QString &text :
             {u"not json"_s, u"null"_s, u"[1,2]"_s, u"{\"ev\":\"zzz\"}"_s, u"{\"msg\":{\"id\":900000002}}"_s,
              u"{\"ev\":\"msg\"}"_s, u"{\"ev\":\"msg\",\"msg\":\"texte\"}"_s, u"{\"ev\":\"n\",\"pub\":\"x\""_s})
            socket->sendTextMessage(text);
    }
}

void ChatSockets::dropAll()
{
    const auto sockets = m_sockets.keys();
    // Cleared before the aborts, which can emit disconnected at once: the handler then finds
    // nothing to remove and does not announce presence for each socket.
    m_sockets.clear();
    m_silent.clear();
    for (QWebSocket *socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

// Marks the sockets of this moment; one accepted later receives frames as usual.
void ChatSockets::silence()
{
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it)
        m_silent.insert(it.key());
}

// Tokens not yet used stop working. The server keeps listening, so url() stays the same.
void ChatSockets::reset()
{
    dropAll();
    m_tokens.clear();
    m_handshakes.clear();
}

qsizetype ChatSockets::connected(const QString &room) const
{
    return std::count(m_sockets.cbegin(), m_sockets.cend(), room);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatConnection.h"

#include "ChatLog.h"
#include "Clock.h"
#include "CookieJar.h"
#include "Endpoints.h"
#include "PercentEncode.h"
#include "Site.h"

#include <QJsonDocument>
#include <QNetworkCookie>
#include <QRandomGenerator>

#include <coroutine>
#include <utility>

namespace {
constexpr qint64 fastMinMs = 8000;
constexpr qint64 fastSpreadMs = 2500;
constexpr qint64 slowMs = 60'000;
constexpr qint64 retryMs = 15'000;

// Resumes when the socket is closing, closed or never opened, or when the token's tasks stop.
struct SocketEnd
{
    QWebSocket *ws;
    Tasks *tasks;

    static bool ending(QAbstractSocket::SocketState state)
    {
        return state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::ClosingState;
    }
    bool await_ready() const { return ending(ws->state()); }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        // Kept beside the slots rather than in this awaiter, which the compiler may copy.
        auto links = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
        auto resume = [links, waiting] {
            QObject::disconnect(links->first);
            QObject::disconnect(links->second);
            waiting.resume();
        };
        links->first = QObject::connect(ws, &QWebSocket::stateChanged, ws, [resume](auto state) {
            if (ending(state))
                resume();
        });
        if (tasks)
            links->second = QObject::connect(tasks, &Tasks::stopped, ws, resume);
    }
    void await_resume() const { }
};

// A chat frame is a few kilobytes: a mebibyte is generous, and more is a fault of the service.
constexpr quint64 maxMessageBytes = 1 << 20;
// The client writes only its answers to pings: more than this waiting to leave means a service that
// sends pings without reading the answers.
constexpr qint64 maxUnsentBytes = 1 << 20;
// From the opening to the service's answer to the handshake.
constexpr qint64 handshakeMs = 10'000;

// A receive-only socket with bounds on what it takes in and holds. Any error (a handshake refused
// for a wrong accept key or a header too large, a frame too big) ends it at once, as a failure: Qt
// would otherwise leave a refused handshake "connecting".
QWebSocket *boundedSocket(const QNetworkRequest &connection)
{
    auto *ws = new QWebSocket(Site::origin());
    ws->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    ws->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    // What is read and not yet taken, the handshake's answer included: one largest frame and some.
    ws->setReadBufferSize(qint64(maxMessageBytes) + 64 * 1024);
    QObject::connect(
        ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), ws, [ws] { ws->abort(); },
        Qt::QueuedConnection);
    ws->open(connection);
    // The socket answers pings by itself, unseen: its connection's reads are where they pile up.
    if (auto *tcp = ws->findChild<QAbstractSocket *>()) {
        QObject::connect(tcp, &QIODevice::readyRead, ws, [ws] {
            if (ws->bytesToWrite() > maxUnsentBytes) {
                qCInfo(lcChat) << "socket answers not read by the service:" << ws->bytesToWrite() << "bytes: closed";
                ws->abort();
            }
        });
    }
    return ws;
}

// A socket that brings no frame for this long, from its opening on, has stalled: the service
// sends the online counts every few seconds, and the client, which never writes to the socket, has
// nothing the service could answer.
constexpr qint64 silenceMs = 60'000;

QUrl socketAddress(const J &answer, const QString &channel)
{
    const QString token = answer[u"token"].s();
    const QUrl url(answer[u"url"].s() + u"?token=" + percentEncode(token) + u"&ch=" + channel);
    if (!url.isValid() || (url.scheme() != u"ws" && url.scheme() != u"wss") || url.host().isEmpty())
        return {};
    return url;
}

// The Cookie header the store would send to the socket's address, by the store's own rules (a
// secure cookie only over wss).
QByteArray socketCookies(const QUrl &address)
{
    QUrl asHttp = address;
    asHttp.setScheme(address.scheme() == u"wss" ? u"https"_s : u"http"_s);
    QByteArray header;
    for (const QNetworkCookie &c : Site::jar().cookiesForUrl(asHttp))
        header += (header.isEmpty() ? "" : "; ") + c.toRawForm(QNetworkCookie::NameAndValueOnly);
    return header;
}
} // namespace

ChatConnection::ChatConnection(Fetch fetch, QObject *parent) : QObject(parent), m_fetch(std::move(fetch))
{
}

ChatConnection::~ChatConnection()
{
    stop();
}

void ChatConnection::start()
{
    m_working = true;
    boot(m_work.token());
    socket(m_work.token());
}

void ChatConnection::stop()
{
    m_working = false;
    m_work.stop();
    m_followUp = FollowUp::None;
    m_followUpAgain = false;
    if (QWebSocket *ws = m_ws) {
        m_ws = nullptr;
        ws->abort();
    }
}

QCoro::Task<Answer> ChatConnection::request(QJsonObject keys, Tasks::Token token)
{
    if (keys[u"action"].toString() != u"react")
        keys.insert(u"channel"_s, m_channel);
    const QByteArray body = QJsonDocument(keys).toJson(QJsonDocument::Compact);
    const Answer answer =
        co_await Site::api(Endpoints::chat, body, u"application/json"_s, Site::origin() + u"/live.php", token);
    if (answer.error)
        qCInfo(lcChat) << keys[u"action"].toString() << "refused:" << answer.error->code;
    else if (!answer.ok() && token.live())
        qCInfo(lcChat) << keys[u"action"].toString() << "failed:" << answer.failure;
    co_return answer;
}

QCoro::Task<> ChatConnection::boot(Tasks::Token token)
{
    // Keys are built before each co_await: GCC 12 miscompiles braced lists inside one.
    const QJsonObject keys{{u"action"_s, u"boot"_s}};
    const Answer answer = co_await request(keys, token);
    if (!token.live())
        co_return;
    if (answer.ok())
        Q_EMIT booted(answer.json);
    while (true) {
        co_await m_fetch(token);
        if (!token.live())
            co_return;
        const qint64 wait =
            socketRunning() ? slowMs : fastMinMs + QRandomGenerator::global()->bounded(fastSpreadMs + 1);
        const bool slept = co_await Clock::instance().sleep(wait, token);
        if (!slept)
            co_return;
    }
}

void ChatConnection::followUp()
{
    if (m_followUp == FollowUp::Sent)
        m_followUpAgain = true;
    if (m_followUp != FollowUp::None)
        return;
    m_followUp = FollowUp::Pending;
    // Queued: it starts once the current step is done, with the `since` of the whole batch.
    QMetaObject::invokeMethod(
        this, [this, token = m_work.token()] { followUpTask(token); }, Qt::QueuedConnection);
}

QCoro::Task<> ChatConnection::followUpTask(Tasks::Token token)
{
    // A stopped connection has forgotten it already (stop() clears the state for the next channel).
    if (!token.live())
        co_return;
    m_followUp = FollowUp::Sent;
    co_await m_fetch(token);
    if (!token.live())
        co_return;
    m_followUp = FollowUp::None;
    if (std::exchange(m_followUpAgain, false))
        followUp();
}

void ChatConnection::frame(const QString &text, const Tasks::Token &token)
{
    if (!token.live())
        return;
    const J decoded = J::parse(text.toUtf8());
    if (!decoded.absent())
        Q_EMIT received(decoded);
}

QCoro::Task<> ChatConnection::socket(Tasks::Token token)
{
    while (token.live()) {
        const QJsonObject keys{{u"action"_s, u"wstoken"_s}};
        const Answer answer = co_await request(keys, token);
        if (!token.live() || !answer.ok())
            co_return;
        if (answer.json[u"token"].s().isEmpty()) {
            qCInfo(lcChat) << "no socket token: fetching only";
            co_return;
        }
        const QUrl address = socketAddress(answer.json, m_channel);
        if (address.isEmpty()) {
            qCInfo(lcChat) << "unusable socket address: fetching only";
            co_return;
        }
        QNetworkRequest connection(address);
        connection.setRawHeader("User-Agent", Site::userAgent().toUtf8());
        if (const QByteArray cookies = socketCookies(address); !cookies.isEmpty())
            connection.setRawHeader("Cookie", cookies);
        // Not the connection's child: the loop alone decides when it goes.
        QWebSocket *ws = boundedSocket(connection);
        const qint64 opened = Clock::instance().monotonicMs();
        const auto heard = std::make_shared<qint64>(opened);
        connect(ws, &QWebSocket::textMessageReceived, this, [this, token, heard](const QString &t) {
            *heard = Clock::instance().monotonicMs();
            frame(t, token);
        });
        connect(ws, &QWebSocket::binaryMessageReceived, this, [heard] { *heard = Clock::instance().monotonicMs(); });
        m_ws = ws;
        watch(ws, opened, heard, token);
        co_await SocketEnd{ws, token.tasks()};
        ws->abort();
        ws->deleteLater();
        if (!token.live())
            co_return;
        if (m_ws == ws)
            m_ws = nullptr;
        // A socket closed by a close frame has no error of its own: its code and reason say why.
        qCInfo(lcChat) << "socket closed:" << ws->closeCode()
                       << (ws->error() == QAbstractSocket::UnknownSocketError ? ws->closeReason() : ws->errorString());
        const bool slept = co_await Clock::instance().sleep(retryMs, token);
        if (!slept)
            co_return;
    }
}

QCoro::Task<> ChatConnection::watch(QPointer<QWebSocket> ws, qint64 opened, std::shared_ptr<const qint64> heard,
                                    Tasks::Token token)
{
    while (ws && ws->state() != QAbstractSocket::UnconnectedState) {
        const bool open = ws->state() == QAbstractSocket::ConnectedState;
        const qint64 left = (open ? *heard + silenceMs : opened + handshakeMs) - Clock::instance().monotonicMs();
        if (left <= 0) {
            if (open)
                qCInfo(lcChat) << "socket silent for" << silenceMs / 1000 << "s: closed";
            else
                qCInfo(lcChat) << "socket handshake unanswered for" << handshakeMs / 1000 << "s: closed";
            ws->abort();
            co_return;
        }
        const bool slept = co_await Clock::instance().sleep(left, token);
        if (!slept)
            co_return;
    }
}

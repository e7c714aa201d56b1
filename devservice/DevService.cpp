// SPDX-License-Identifier: GPL-3.0-or-later
#include "DevService.h"

#include "AdTags.h"
#include "Avatars.h"
#include "Media.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Runs an HTTP service on the loopback address that can be scripted to fail. handleRequest copies
// each request and, outside the control paths, records it, then tries in order a fault of the
// whole service, the path's queued script, its standing answer and its route handler. play turns a
// scripted answer into a delay, a drip, a rate limit, a cut or a close, and asks normalAnswer when
// the script has no reply of its own. Control paths skip these steps, so they still answer while a
// scripted fault is on.
bool isControl(const QString &path)
{
    return path.startsWith(u"/_dev/");
}

// A socket may have closed while its answer was delayed.
void send(QTcpSocket *socket, const Reply &reply)
{
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->write(reply.toHttp());
}

// Writes `wire` in pieces of `piece` bytes every `everyMs`, after its first `from` bytes at once; a
// closed socket ends it.
void trickle(QTcpSocket *socket, const QByteArray &wire, qsizetype from, qsizetype piece, int everyMs)
{
    // play passes the start of the body as `from`, so the headers leave at once and only the body
    // drips.
    socket->write(wire.left(from));
    // The timer is a child of the socket, so it dies with it and its lambda never runs on a
    // deleted socket.
    auto *timer = new QTimer(socket);
    // The lambda keeps its own copy of `wire`, since the caller's is gone by the first tick, and
    // counts its progress in `sent`.
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, wire, piece, sent = from]() mutable {
        // The tick after the last piece ends the timer: a 3-byte body at one byte every 1000 ms is
        // written at 1, 2 and 3 s, and the timer goes at 4 s. It uses deleteLater because the
        // timer is still emitting the signal that runs this code.
        if (socket->state() != QAbstractSocket::ConnectedState || sent >= wire.size())
            return timer->deleteLater();
        socket->write(wire.mid(sent, piece));
        sent += piece;
    });
    timer->start(everyMs);
}

// Writes `wire` as fast as `line` lets it, which other answers may share: a look every 20 ms.
void throttle(QTcpSocket *socket, const QByteArray &wire, std::shared_ptr<SharedLine> line)
{
    auto *timer = new QTimer(socket);
    // Counting starts at 0, so unlike in trickle the headers also use up the line's rate.
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, wire, line, sent = qsizetype(0)]() mutable {
        if (socket->state() != QAbstractSocket::ConnectedState || sent >= wire.size())
            return timer->deleteLater();
        // The line is asked for all that remains and decides how much goes now. `sent` must move
        // by exactly that amount, or bytes would be skipped or repeated.
        const qsizetype piece = line->take(wire.size() - sent);
        socket->write(wire.mid(sent, piece));
        sent += piece;
    });
    timer->start(20);
}

// Offset of the first body byte, just after the four bytes of the blank line that ends the
// headers: found at 60, the body starts at 64. It needs a complete HTTP answer, as a missing blank
// line (-1) would give 3.
qsizetype bodyStart(const QByteArray &wire)
{
    return wire.indexOf("\r\n\r\n") + 4;
}

// The answer's headers and the first `bytes` of its body, then the connection closes.
void cut(QTcpSocket *socket, const QByteArray &wire, qint64 bytes)
{
    socket->write(wire.left(bodyStart(wire) + bytes));
    // disconnectFromHost lets the bytes already written go out before it closes; an abort would
    // discard them.
    socket->disconnectFromHost();
}

Reply done()
{
    return Reply::json(QJsonObject{{u"ok"_s, true}});
}

Reply notFound()
{
    return Reply::error(404, u"not_found"_s);
}

// Why a POST /_dev/script body cannot be taken, before its answers are read; empty when fine.
QString shapeFault(const QJsonDocument &document)
{
    // For a document that is not an object this gives an empty string, so it can be read before
    // the object test, which then words the fault.
    const QString path = document[u"path"].toString();
    if (!document.isObject())
        return u"the body must be a JSON object with \"path\" and \"answers\""_s;
    // Control paths are refused because handleRequest never looks for a script on them: the
    // answers would stay queued for good.
    if (!path.startsWith(u'/') || path.contains(u'?') || isControl(path))
        return u"\"path\" must be a service path such as \"/api/v1/me.php\", without query: "
               "scripts match the path only"_s;
    if (!document[u"answers"].isArray())
        return u"\"answers\" must be an array"_s;
    return {};
}
} // namespace

// The routes are added in the body, once all the members that the handlers and addRoutes calls use
// have been built.
DevService::DevService(QObject *parent) : QAbstractHttpServer(parent)
{
    addControlRoutes();
    addServiceRoutes();
}

quint16 DevService::start(quint16 port)
{
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        m_error = server->errorString();
        // Deleted at once, so that a failed start leaves no idle server among the children; the
        // error text is copied first.
        delete server;
        return 0;
    }
    // From here servers() returns it, which connections() and listen() rely on.
    bind(server);
    // With port 0 the system chose the port. The real one is kept for origin() and so that
    // listen() can come back on the same port.
    m_port = server->serverPort();
    return m_port;
}

// QTcpServer makes the sockets it accepts its children, so counting them counts the connections. A
// closed socket may wait there for its deletion, hence the state test; one that is still closing
// counts as open.
qsizetype DevService::connections() const
{
    qsizetype open = 0;
    for (const QTcpServer *server : servers()) {
        const QList<QTcpSocket *> sockets = server->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
        open += std::ranges::count_if(
            sockets, [](const QTcpSocket *socket) { return socket->state() != QAbstractSocket::UnconnectedState; });
    }
    return open;
}

// Needs a successful start first: until then the port is 0.
QString DevService::origin() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_port);
}

void DevService::route(const QString &path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

void DevService::addControlRoutes()
{
    route(u"/_dev/requests"_s, [this](const RecordedRequest &r) { return recorded(r); });
    route(u"/_dev/script"_s, [this](const RecordedRequest &r) { return scriptFromJson(r); });
    route(u"/_dev/reset"_s, [this](const RecordedRequest &) {
        reset();
        return done();
    });
    route(u"/_dev/signin"_s, [this](const RecordedRequest &r) { return signInAnswer(r); });
    // Ends the sessions of every client, not just the caller's.
    route(u"/_dev/signout"_s, [this](const RecordedRequest &) {
        m_sessions.clear();
        return done();
    });
    route(u"/_dev/latest"_s, [this](const RecordedRequest &r) {
        m_site.setLatestVersion(QUrlQuery(r.query).queryItemValue(u"version"_s, QUrl::FullyDecoded));
        return done();
    });
    route(u"/_dev/account"_s, [this](const RecordedRequest &r) {
        const QString kind = QUrlQuery(r.query).queryItemValue(u"kind"_s, QUrl::FullyDecoded);
        return m_account.setKind(kind) ? done() : Reply::error(400, u"bad_kind"_s);
    });
    // The whole service fails: {"fault": "unreachable"|"500"|"401"|"drip"|"line"|"none", "rate": bytes a
    // second for "line", "ms": lifted after this long}. "unreachable" needs "ms": nothing could lift it.
    route(u"/_dev/outage"_s, [this](const RecordedRequest &r) { return outageFromJson(r); });
    route(u"/_dev/csrf/rotate"_s, [this](const RecordedRequest &) {
        m_sessions.rotateCsrf();
        return done();
    });
    // Something arrives for the member: ?what=message|ticket|notif; a ticket takes ?id= and ?status=.
    route(u"/_dev/arrive"_s, [this](const RecordedRequest &r) {
        return arrive(QUrlQuery(r.query)) ? done() : Reply::error(400, u"bad_arrival"_s);
    });
    // Long member lists for the benchmarks: ?messages=N (the conversation with Max), ?tickets=N.
    route(u"/_dev/member"_s, [this](const RecordedRequest &r) {
        const QUrlQuery query(r.query);
        const auto count = [&query](const QString &key) {
            // A missing or non-numeric value reads as 0 and the rest is clamped: -5 gives 0 and
            // 250000 gives 100000.
            return std::clamp(query.queryItemValue(key).toInt(), 0, 100'000);
        };
        // Each list is filled only when its key is given, so ?messages=500 leaves the tickets as
        // they are.
        if (query.hasQueryItem(u"messages"_s))
            m_messages.fill(count(u"messages"_s));
        if (query.hasQueryItem(u"tickets"_s))
            m_tickets.fill(count(u"tickets"_s));
        return done();
    });
}

// A later route replaces an earlier one with the same path, so order matters if two parts claim
// one. The parts whose addRoutes takes no argument were given this service when they were
// constructed.
void DevService::addServiceRoutes()
{
    route(u"/api/v1/me.php"_s, [this](const RecordedRequest &r) { return me(r); });
    route(u"/sys/friends.php"_s, [this](const RecordedRequest &r) { return m_friends.answer(r); });
    route(u"/sys/dm.php"_s, [this](const RecordedRequest &r) { return m_messages.answer(r); });
    route(u"/sys/notifs.php"_s, [this](const RecordedRequest &r) { return m_notifs.answer(r); });
    m_tickets.addRoutes(*this);
    m_site.addRoutes(*this);
    m_live.addRoutes();
    m_chat.addRoutes();
    m_replays.addRoutes();
    m_recordings.addRoutes();
    AdTags::addRoutes(*this);
    Avatars::addRoutes(*this);
    Media::addRoutes(*this);
}

QList<RecordedRequest> DevService::requests(const QString &path) const
{
    QList<RecordedRequest> matching;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(matching),
                 [&](const RecordedRequest &r) { return r.path == path; });
    return matching;
}

void DevService::script(const QString &path, const QList<Scripted> &answers)
{
    // An empty list must remove the key, not be stored: handleRequest takes the first answer of
    // any queue it finds.
    if (answers.isEmpty())
        m_scripts.remove(path);
    else
        m_scripts.insert(path, answers);
}

void DevService::standing(const QString &path, const std::optional<Scripted> &answer)
{
    if (answer)
        m_standing.insert(path, *answer);
    else
        m_standing.remove(path);
}

// False means that nothing arrived, which "/_dev/arrive" turns into a 400.
bool DevService::arrive(const QUrlQuery &query)
{
    const QString what = query.queryItemValue(u"what"_s);
    if (what == u"message") {
        m_messages.maxWrites(u"Tu es là ? Le direct commence, viens voir !\nJe t'attends dans le chat."_s);
        return true;
    }
    if (what == u"ticket") {
        const QString status = query.queryItemValue(u"status"_s);
        // A missing or non-numeric id becomes 0, and staffWrites decides whether the ticket can
        // take the message.
        return m_tickets.staffWrites(query.queryItemValue(u"id"_s).toLongLong(),
                                     status.isEmpty() ? u"answered"_s : status);
    }
    if (what == u"notif") {
        m_notifs.arrive(u"Lou t'a ajouté à ses amis."_s);
        return true;
    }
    return false;
}

void DevService::hurry()
{
    m_messages.hurry();
    m_tickets.hurry();
}

void DevService::arriveAfterSignIn(int ms)
{
    // The callback only starts a timer for the sign-in. With the service as its context, a message
    // still waiting is dropped when the service is destroyed.
    m_sessions.onOpen([this, ms] { QTimer::singleShot(ms, this, [this] { arrive(QUrlQuery(u"what=message"_s)); }); });
}

bool DevService::outage(const QString &kind, int rate)
{
    static const QStringList kinds{u"none"_s, u"unreachable"_s, u"500"_s, u"401"_s, u"drip"_s, u"line"_s};
    // One comparison refuses both a "line" without a rate and a rate given to another kind:
    // ("500", 0) passes, ("line", 0) and ("drip", 800) do not. Nothing has changed yet, so a
    // refusal keeps the current fault.
    if (!kinds.contains(kind) || (kind == u"line") != (rate > 0))
        return false;
    m_outage = kind;
    // Cleared for each kind, so that no earlier fault's answer remains. It stays empty for "none",
    // and for "unreachable" and "401", which handleRequest settles itself.
    m_outageAnswer.reset();
    if (kind == u"500")
        m_outageAnswer =
            Scripted::with(Reply::html(u"<h1>500 Internal Server Error</h1>"_s, 500)); // a front server's page
    else if (kind == u"drip")
        m_outageAnswer = Scripted{std::nullopt, 0, false, 1000};
    else if (kind == u"line")
        m_outageAnswer = Scripted::capped(rate);
    // Every kind but "unreachable" opens the port again, so going straight from "unreachable" to
    // "500" works.
    listen(kind != u"unreachable");
    // The chat sockets have a server and port of their own, which listen() does not touch, so they
    // are closed here.
    if (kind == u"unreachable" || kind == u"401")
        m_chat.sockets().dropAll();
    return true;
}

Reply DevService::outageFromJson(const RecordedRequest &request)
{
    // A body that is not a JSON object gives an empty one, whose empty "fault" outage() refuses.
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
    const QString kind = asked[u"fault"].toString();
    // Without "ms" this is 0, and the fault stays until another call lifts it.
    const int ms = asked[u"ms"].toInt();
    // The tests of "ms" come first because outage() applies the fault as it checks it: a bad "ms"
    // must be refused before that.
    if ((kind == u"unreachable" && ms <= 0) || ms < 0 || !outage(kind, asked[u"rate"].toInt()))
        return Reply::error(400, u"bad_fault"_s,
                            u"give \"fault\": \"unreachable\" (with \"ms\"), \"500\", \"401\", \"drip\", "
                            "\"line\" (with a \"rate\" in bytes a second) or \"none\""_s);
    if (ms > 0)
        QTimer::singleShot(ms, this, [this] { outage(u"none"_s); });
    return done();
}

// Closes or opens the listening socket again, on the same port.
void DevService::listen(bool on)
{
    // close() stops only the listening. Connections already accepted stay open until handleRequest
    // closes them at their next request. The isListening test leaves a port that is already open
    // alone.
    for (QTcpServer *server : servers()) {
        if (!on)
            server->close();
        else if (!server->isListening())
            server->listen(QHostAddress::LocalHost, m_port);
    }
}

void DevService::reset()
{
    // Goes through outage() because that also opens the port again and clears the fault's answer.
    // Routes and port are kept, so clients can go on with the same origin.
    outage(u"none"_s);
    m_scripts.clear();
    m_standing.clear();
    m_requests.clear();
    m_sessions.clear();
    m_friends.reset();
    m_account.reset();
    m_messages.reset();
    m_notifs.reset();
    m_tickets.reset();
    m_site.reset();
    m_live.reset();
    m_chat.reset();
    m_replays.reset();
    m_recordings.reset();
}

bool DevService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const RecordedRequest received = RecordedRequest::from(request);
    if (!isControl(received.path)) {
        // Recorded before any fault applies, so requests that were refused or dropped are listed
        // too.
        m_requests.append(received);
        if (m_outage == u"unreachable") {
            socket->disconnectFromHost();
            // True means the request is dealt with, even though nothing was written; false would
            // pass it on to missingHandler.
            return true;
        }
        // The sessions themselves are left alone, which is why they work again once the fault is
        // lifted.
        if (m_outage == u"401") {
            send(socket,
                 received.path == u"/api/v1/me.php" ? Reply::json(QJsonObject{{u"ok"_s, true}, {u"logged"_s, false}})
                                                    : Reply::error(401, u"login"_s, u"Connecte-toi pour continuer."_s));
            return true;
        }
        // Comes before the scripts, so a fault of the whole service uses up none of their queued
        // answers.
        if (m_outageAnswer) {
            play(*m_outageAnswer, received, socket);
            return true;
        }
        const auto queue = m_scripts.find(received.path);
        if (queue != m_scripts.end()) {
            // Taken off before it is played, so that a second request arriving during a delay gets
            // the following answer. It is a copy, as the queue may be erased next.
            const Scripted next = queue->takeFirst();
            // An emptied queue is erased so that the path's next request falls through to its
            // standing or normal answer.
            if (queue->isEmpty())
                m_scripts.erase(queue);
            play(next, received, socket);
            return true;
        }
        if (m_standing.contains(received.path)) {
            play(m_standing.value(received.path), received, socket);
            return true;
        }
    }
    // Tested after the scripts, so a path without a route can still be scripted. False leads to
    // missingHandler and its 404.
    if (!m_routes.contains(received.path))
        return false;
    send(socket, normalAnswer(received));
    return true;
}

void DevService::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    send(socket, notFound());
}

// The request is kept by value: the server reuses its own request object for the connection's
// next request, and a delayed answer outlives this call.
void DevService::play(const Scripted &scripted, const RecordedRequest &request, QTcpSocket *socket)
{
    if (scripted.delayMs > 0) {
        // The copy has its delay set to 0, so the second call goes past this branch instead of
        // waiting again.
        Scripted now = scripted;
        now.delayMs = 0;
        // The socket as context: a connection closed meanwhile cancels the answer.
        QTimer::singleShot(scripted.delayMs, socket, [this, now, request, socket] { play(now, request, socket); });
        return;
    }
    // Comes after the delay, so a scripted drop can also happen late, and it wins over any reply.
    if (scripted.dropped) {
        socket->disconnectFromHost();
        return;
    }
    // Without a scripted reply the handler runs now, after the delay, and sees the state of this
    // moment. Its effects stay even if the answer is then cut or the client has gone.
    const Reply reply = scripted.reply ? *scripted.reply : normalAnswer(request);
    // Needed because trickle and cut write at once without the test that send makes.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The first setting that applies wins: drip, then rate, then cut, then the whole answer. At
    // 1000 ms a byte, a 20-byte body takes 20 seconds. A rate uses the script's shared line if it
    // has one, else a line for this answer alone.
    if (scripted.dripMs > 0)
        trickle(socket, reply.toHttp(), bodyStart(reply.toHttp()), 1, scripted.dripMs);
    else if (scripted.bytesPerSecond > 0)
        throttle(socket, reply.toHttp(),
                 scripted.line ? scripted.line : std::make_shared<SharedLine>(scripted.bytesPerSecond));
    else if (scripted.cutAt >= 0)
        cut(socket, reply.toHttp(), scripted.cutAt);
    else
        send(socket, reply);
}

Reply DevService::normalAnswer(const RecordedRequest &request) const
{
    // An unknown path gives an empty function, so a script without a reply on a path without a
    // route answers 404.
    const Handler handler = m_routes.value(request.path);
    return handler ? handler(request) : notFound();
}

Reply DevService::recorded(const RecordedRequest &request) const
{
    const QString path = QUrlQuery(request.query).queryItemValue(u"path"_s, QUrl::FullyDecoded);
    QJsonArray list;
    // Without a path the whole record is listed, in order of arrival.
    for (const RecordedRequest &r : path.isEmpty() ? m_requests : requests(path))
        list.append(r.toJson());
    return Reply::json(list);
}

Reply DevService::scriptFromJson(const RecordedRequest &request)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Reply::error(400, u"bad_json"_s,
                            u"%1 at offset %2"_s.arg(parseError.errorString()).arg(parseError.offset));
    // The answers are read only when the shape is right, and that step can set the same fault. The
    // queue is replaced after both pass, so a refused body leaves the earlier script in place.
    QString fault = shapeFault(document);
    const QList<Scripted> answers =
        fault.isEmpty() ? Scripted::listFromJson(document[u"answers"].toArray(), &fault) : QList<Scripted>();
    if (!fault.isEmpty())
        return Reply::error(400, u"bad_script"_s, fault);
    const QString path = document[u"path"].toString();
    script(path, answers);
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"queued"_s, answers.size()}});
}

// ?expiry=session gives a cookie for the run only; ?domain=parent scopes it to the parent domain
// of the host the request named (for 127.0.0.1, the IP suffix "0.0.1", which clients must refuse).
Reply DevService::signInAnswer(const RecordedRequest &request)
{
    const QUrlQuery query(request.query);
    const QByteArray host = request.header("Host").split(':').front();
    // A host without a dot stays whole, since indexOf gives -1 and the cut starts at 0.
    const QByteArray parent =
        query.queryItemValue(u"domain"_s) == u"parent" ? host.mid(host.indexOf('.') + 1) : QByteArray();
    const bool forRun = query.queryItemValue(u"expiry"_s) == u"session";
    return done().withHeader("Set-Cookie", Sessions::setCookie(signIn(), forRun, parent));
}

Reply DevService::me(const RecordedRequest &request) const
{
    // Being signed out is a normal answer here, with "logged" false, where the friends' path
    // refuses with a 401.
    if (m_sessions.of(request).isEmpty())
        return Reply::json(QJsonObject{{u"ok"_s, true}, {u"logged"_s, false}});
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"logged"_s, true}, {u"user"_s, m_account.user()}});
}

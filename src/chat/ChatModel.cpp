// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatModel.h"

#include "ChatLog.h"
#include "Clock.h"
#include "CookieJar.h"
#include "Endpoints.h"
#include "PercentEncode.h"
#include "Site.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QWebSocket>

#include <coroutine>
#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(lcChat, "velmora.chat", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype keep = 150;
// Reaction records kept besides those of the listed messages: the highest ids, since a record may
// come before its message.
constexpr qsizetype keptReactions = 1000;
constexpr qint64 fastMinMs = 8000;
constexpr qint64 fastSpreadMs = 2500;
constexpr qint64 slowMs = 60'000;
constexpr qint64 retryMs = 15'000;
constexpr qsizetype emojiMaxClusters = 11;

const QStringList defaultEmojis{u"😀"_s, u"😂"_s, u"😍"_s, u"🔥"_s, u"👏"_s, u"😮"_s, u"😢"_s, u"❤️"_s, u"👍"_s, u"👎"_s};

// The end of each of the first `count` grapheme clusters; -1 when the text has fewer.
qsizetype clusterEnd(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        end = finder.toNextBoundary();
        if (end < 0)
            return -1;
    }
    return end;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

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

ChatModel::ChatModel(QObject *parent)
    : QObject(parent),
      m_choices(new Rows({{"key", [](const J &c) -> QVariant { return c[u"key"].s(); }},
                          {"label", [](const J &c) -> QVariant { return c[u"label"].s(); }}},
                         this)),
      m_emojis(defaultEmojis)
{
}

ChatModel::~ChatModel()
{
    stop();
}

void ChatModel::setRoom(const QString &room)
{
    const QString r = room.isEmpty() ? u"pub"_s : room;
    if (r == m_room && m_working)
        return;
    m_room = r;
    go(r);
}

void ChatModel::go(const QString &channel)
{
    stop();
    m_channel = channel;
    m_since = 0;
    m_msgs.clear();
    const QSet<qint64> had(m_reacts.keyBegin(), m_reacts.keyEnd());
    m_reacts.clear();
    if (!had.isEmpty())
        Q_EMIT reactsChanged();
    setGame({});
    setPoll({});
    Q_EMIT channelChanged();
    m_working = true;
    boot(m_work.token());
    socket(m_work.token());
}

void ChatModel::stop()
{
    m_working = false;
    m_work.stop();
    m_followUp = false;
    if (QWebSocket *ws = m_ws) {
        m_ws = nullptr;
        ws->abort();
    }
}

QCoro::Task<Answer> ChatModel::request(QJsonObject keys, Tasks::Token token)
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

QCoro::Task<> ChatModel::boot(Tasks::Token token)
{
    // Keys are built before each co_await: GCC 12 miscompiles braced lists inside one.
    const QJsonObject keys{{u"action"_s, u"boot"_s}};
    const Answer answer = co_await request(keys, token);
    if (!token.live())
        co_return;
    if (answer.ok())
        applyBoot(answer.json);
    while (true) {
        co_await poll(token);
        if (!token.live())
            co_return;
        const qint64 wait =
            socketRunning() ? slowMs : fastMinMs + QRandomGenerator::global()->bounded(fastSpreadMs + 1);
        const bool slept = co_await Clock::instance().sleep(wait, token);
        if (!slept)
            co_return;
    }
}

void ChatModel::applyBoot(const J &answer)
{
    if (!answer[u"me"].absent())
        m_me = answer[u"me"];
    if (answer[u"maxlen"].i() > 0)
        m_maxLen = answer[u"maxlen"].i();
    QStringList mine;
    for (const J &e : answer[u"emojis"][u"mine"].arr()) {
        const QString text = e.s();
        if (!text.isEmpty() && clusterEnd(text, emojiMaxClusters + 1) < 0)
            mine.append(text);
    }
    if (!mine.isEmpty())
        m_emojis = mine;
    Q_EMIT bootChanged();
}

QCoro::Task<> ChatModel::poll(Tasks::Token token)
{
    const QJsonObject keys{{u"action"_s, u"fetch"_s}, {u"since_id"_s, m_since}};
    const qint64 votes = m_votes;
    const Answer answer = co_await request(keys, token);
    if (!token.live())
        co_return;
    if (answer.ok()) {
        applyFetch(answer.json, votes == m_votes);
    } else if (answer.error) {
        const QString code = answer.error->code;
        setStatus(code == u"vip_only"           ? u"Salon réservé aux VIP."_s
                      : code == u"vipplus_only" ? u"Salon réservé aux VIP+."_s
                                                : QString());
    }
}

void ChatModel::applyFetch(const J &answer, bool withPoll)
{
    add(answer[u"messages"].arr());
    QSet<qint64> deleted;
    for (const J &id : answer[u"deleted_ids"].arr())
        deleted.insert(id.i());
    if (!deleted.isEmpty())
        m_msgs.remove(deleted);
    if (!answer[u"online"].absent())
        setOnline(answer[u"online"]);
    const QJsonValue updates = answer[u"react_updates"].value();
    if (updates.isObject()) {
        // Anchored as a whole: "$" alone would take a key ending with a line break.
        static const QRegularExpression decimal(QRegularExpression::anchoredPattern(u"[+-]?[0-9]+"_s));
        QSet<qint64> changed;
        const QJsonObject object = updates.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!decimal.match(it.key()).hasMatch())
                continue;
            const qint64 id = J(QJsonValue(it.key())).i();
            m_reacts.insert(id, J(it.value()));
            changed.insert(id);
        }
        m_msgs.reactionsChanged(changed);
        pruneReactions();
        if (!changed.isEmpty())
            Q_EMIT reactsChanged();
    }
    const qint64 started = answer[u"game"][u"started"].i();
    if (started != m_gameStarted) {
        m_gameStarted = started;
        setAnswered(false);
    }
    setGame(answer[u"game"]);
    if (withPoll)
        setPoll(answer[u"cpoll"]);
}

void ChatModel::add(const QList<J> &objects)
{
    // The new objects, the first of each id, with a set of the ids present: a long list stays linear.
    QSet<qint64> present = m_msgs.ids();
    QList<qsizetype> fresh;
    bool announced = false;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const qint64 id = objects[i][u"id"].i();
        m_since = std::max(m_since, id);
        if (present.contains(id))
            continue;
        present.insert(id);
        fresh.append(i);
        // Game and poll records come only with fetches.
        if (objects[i][u"type"].s() == u"system" && m_gameStarted >= 0 && m_since > 0)
            announced = true;
    }
    // Only what the cap keeps is applied.
    QList<Msg> added;
    bool reacted = false;
    for (qsizetype k = std::max<qsizetype>(0, fresh.size() - keep); k < fresh.size(); ++k) {
        const J &object = objects[fresh[k]];
        const qint64 id = object[u"id"].i();
        added.append({id, object});
        if (!object[u"reactions"].absent()) {
            m_reacts.insert(id, object[u"reactions"]);
            reacted = true;
        }
    }
    m_msgs.append(added);
    m_msgs.trim(keep);
    if (reacted) {
        pruneReactions();
        Q_EMIT reactsChanged();
    }
    if (announced)
        followUp();
}

void ChatModel::followUp()
{
    if (m_followUp)
        return;
    m_followUp = true;
    // Queued: it starts once the current step is done, with the `since` of the whole batch.
    QMetaObject::invokeMethod(
        this, [this, token = m_work.token()] { followUpTask(token); }, Qt::QueuedConnection);
}

QCoro::Task<> ChatModel::followUpTask(Tasks::Token token)
{
    // A stopped model has forgotten it already (stop() clears the flag for the next channel).
    if (!token.live())
        co_return;
    co_await poll(token);
    if (token.live())
        m_followUp = false;
}

void ChatModel::pruneReactions()
{
    if (m_reacts.size() <= keptReactions)
        return;
    QList<qint64> ids = m_reacts.keys();
    std::nth_element(ids.begin(), ids.begin() + keptReactions - 1, ids.end(), std::greater<>());
    const qint64 lowestKept = ids[keptReactions - 1];
    const QSet<qint64> listed = m_msgs.ids();
    for (auto it = m_reacts.begin(); it != m_reacts.end();) {
        if (it.key() < lowestKept && !listed.contains(it.key()))
            it = m_reacts.erase(it);
        else
            ++it;
    }
}

void ChatModel::event(const J &frame)
{
    const QString ev = frame[u"ev"].s();
    if (ev == u"msg") {
        // A frame without a message object carries nothing to show.
        if (frame[u"msg"].value().isObject())
            add({frame[u"msg"]});
    } else if (ev == u"del") {
        m_msgs.remove({frame[u"id"].i()});
    } else if (ev == u"n") {
        const J count = frame[m_channel];
        if ((m_channel == u"pub" || m_channel == u"vip" || m_channel == u"vipplus") && !count.absent())
            setOnline(count);
    }
}

void ChatModel::frame(const QString &text, const Tasks::Token &token)
{
    if (!token.live())
        return;
    const J decoded = J::parse(text.toUtf8());
    if (!decoded.absent())
        event(decoded);
}

QCoro::Task<> ChatModel::socket(Tasks::Token token)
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
        // Not the model's child: the loop alone decides when it goes.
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

QCoro::Task<> ChatModel::watch(QPointer<QWebSocket> ws, qint64 opened, std::shared_ptr<const qint64> heard,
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

QString ChatModel::failureText(const Answer &answer) const
{
    return answer.error ? answer.error->text() : u"Vérifie ta connexion, puis réessaie."_s;
}

QCoro::Task<bool> ChatModel::act(QJsonObject keys, std::function<void(const J &)> apply, Then then, QString prefix)
{
    const Tasks::Token token = m_life.token();
    const Answer answer = co_await request(keys, token);
    if (!token.live())
        co_return false;
    if (!answer.ok()) {
        setStatus(prefix + failureText(answer));
        co_return false;
    }
    apply(answer.json);
    if (then == Then::Fetch)
        co_await poll(token);
    co_return true;
}

QCoro::Task<bool> ChatModel::send(QString text, qint64 replyTo)
{
    const QJsonObject keys{{u"action"_s, u"send"_s}, {u"message"_s, text}, {u"reply_to"_s, replyTo}};
    const std::function<void(const J &)> apply = [this](const J &) { setStatus({}); };
    co_return co_await act(keys, apply, Then::Fetch, u"Message non envoyé : "_s);
}

QCoro::Task<> ChatModel::submitTask(QString text, qint64 replyTo)
{
    const QPointer<ChatModel> self = this;
    ++m_sending;
    Q_EMIT sendingChanged();
    const bool ok = co_await send(text, replyTo);
    if (!self)
        co_return;
    --m_sending;
    Q_EMIT sendingChanged();
    Q_EMIT sendDone(ok);
}

void ChatModel::submit(const QString &text, qint64 replyTo)
{
    submitTask(text, replyTo);
}

QCoro::Task<> ChatModel::command(QString text)
{
    const QJsonObject keys{{u"action"_s, u"send"_s}, {u"message"_s, text}, {u"reply_to"_s, 0}};
    const std::function<void(const J &)> apply = [this](const J &answer) { setStatus(answer[u"info"].s()); };
    co_await act(keys, apply, Then::Fetch);
}

QCoro::Task<> ChatModel::answer(QString choice)
{
    const QJsonObject keys{{u"action"_s, u"quiz_answer"_s}, {u"answer"_s, choice}};
    const std::function<void(const J &)> apply = [this](const J &answer) {
        setAnswered(true);
        const QString info = answer[u"info"].s();
        setStatus(!info.isEmpty() ? info : answer[u"won"].b() ? u"Bonne réponse !"_s : u"Mauvaise réponse…"_s);
    };
    co_await act(keys, apply, Then::Fetch);
}

QCoro::Task<> ChatModel::vote(qint64 option)
{
    const QJsonObject keys{{u"action"_s, u"poll_vote"_s}, {u"opt"_s, option}};
    const std::function<void(const J &)> apply = [this](const J &answer) {
        ++m_votes;
        setPoll(answer[u"cpoll"]);
    };
    co_await act(keys, apply, Then::Done);
}

QCoro::Task<> ChatModel::react(qint64 id, QString emoji)
{
    const QJsonObject keys{{u"action"_s, u"react"_s}, {u"msg_id"_s, id}, {u"emoji"_s, emoji}};
    const std::function<void(const J &)> apply = [](const J &) {};
    co_await act(keys, apply, Then::Fetch);
}

QCoro::Task<> ChatModel::enterDraw(QString code)
{
    const QJsonObject keys{{u"action"_s, u"vipcode"_s}, {u"code"_s, code}};
    const std::function<void(const J &)> apply = [this](const J &answer) {
        const QString info = answer[u"info"].s();
        setStatus(!info.isEmpty() ? info : u"🎁 Tu participes !"_s);
    };
    co_await act(keys, apply, Then::Done);
}

QCoro::Task<> ChatModel::report(qint64 id)
{
    const QJsonObject keys{
        {u"action"_s, u"report"_s}, {u"msg_id"_s, id}, {u"reason"_s, u"Signalé depuis l'appli Mac"_s}};
    const std::function<void(const J &)> apply = [this](const J &) {
        setStatus(u"Merci, le message a été signalé à la modération."_s);
    };
    co_await act(keys, apply, Then::Done);
}

QString ChatModel::sendable(const QString &text, qint64 maxLen)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isSpaceOrTab(text[from]))
        ++from;
    while (to > from && isSpaceOrTab(text[to - 1]))
        --to;
    const QString trimmed = text.sliced(from, to - from);
    const qsizetype end = maxLen > 0 ? clusterEnd(trimmed, maxLen) : 0;
    return end < 0 ? trimmed : trimmed.left(end);
}

QString ChatModel::gameTitle() const
{
    if (m_game.absent())
        return {};
    if (m_game[u"type"].s() == u"quiz")
        return u"🎮 "_s + ChatMessages::shown(m_game[u"question"].s());
    const QString prompt = m_game[u"prompt"].s();
    return prompt.isEmpty() ? u"🤫 Un mot secret est en jeu : trouve-le dans tes messages !"_s
                            : ChatMessages::shown(prompt);
}

QList<J> ChatModel::quizChoices(const J &game)
{
    if (game[u"type"].s() != u"quiz" || !game[u"mcq"].b())
        return {};
    const QJsonObject choices = game[u"choices"].value().toObject();
    QStringList keys = choices.keys();
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    keys.resize(std::min(keys.size(), ChatMessages::shownItemsMax));
    QList<J> out;
    for (const QString &key : keys)
        out.append(
            J(QJsonObject{{u"key"_s, key}, {u"label"_s, ChatMessages::shown(key + u". " + J(choices[key]).s())}}));
    return out;
}

QStringList ChatModel::pollOptions() const
{
    const qint64 mine = m_poll[u"mine"].absent() ? -1 : m_poll[u"mine"].i();
    const bool results = mine >= 0 || pollClosed();
    const qint64 total = m_poll[u"total"].i();
    const QList<J> counts = m_poll[u"counts"].arr();
    const QList<J> opts = m_poll[u"opts"].arr();
    QStringList out;
    // The vote names an option by its index: those past the last shown are left out, never renumbered.
    for (qsizetype i = 0; i < std::min(opts.size(), ChatMessages::shownItemsMax); ++i) {
        // In 128 bits: a count times 100 may not fit in 64.
        const qint64 percent = total < 1 || i >= counts.size()
            ? 0
            : qint64(std::clamp<__int128>(__int128(counts[i].i()) * 100 / total, INT64_MIN, INT64_MAX));
        QString label = (i == mine ? u"✔ "_s : QString()) + ChatMessages::shown(opts[i].s());
        if (results)
            label += u"  "_s + QString::number(percent) + u" %"_s;
        out.append(label);
    }
    return out;
}

void ChatModel::setStatus(const QString &text)
{
    // The service's `info` and refusal texts among others.
    const QString status = ChatMessages::shown(text);
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void ChatModel::setOnline(const J &count)
{
    const QString online = u"👥 "_s + QString::number(count.i());
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT onlineChanged();
}

void ChatModel::setGame(const J &game)
{
    if (game.value() == m_game.value())
        return;
    m_game = game;
    m_choices->replace(quizChoices(game));
    Q_EMIT gameChanged();
}

void ChatModel::setPoll(const J &poll)
{
    if (poll.value() == m_poll.value())
        return;
    m_poll = poll;
    Q_EMIT pollChanged();
}

void ChatModel::setAnswered(bool answered)
{
    if (answered == m_answered)
        return;
    m_answered = answered;
    Q_EMIT gameChanged();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Chat.h"

#include "DevService.h"
#include "RecordedRequest.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {
// post trims one message per append, which is enough to hold every room at 200 or fewer. Once
// trimmed, a message can no longer be reacted to or quoted in a reply.
constexpr int keptPerRoom = 200;
constexpr int backlog = 50; // what a first fetch brings of the room
constexpr int presenceMs = 5000;
// Told to the client at boot. send itself refuses only beyond four times this, so 800 UTF-16 units
// pass and 801 do not.
constexpr qint64 maxLen = 200;
// Every session speaks as this one member: messages, reactions and the poll vote are shared
// between sessions, while quiz answers and draw entries are kept per session.
const QString me = u"demo"_s;

// Offered to the client at boot, and also the only reactions that react accepts.
const QStringList emojis{u"😀"_s, u"😂"_s, u"😍"_s, u"🔥"_s, u"👏"_s, u"😮"_s, u"😢"_s, u"❤️"_s, u"👍"_s, u"👎"_s};

QString clockTime()
{
    return QDateTime::currentDateTime().toString(u"HH:mm"_s);
}
} // namespace

// The bot's messages take the same path as a member's: posted first, then judged, so that an
// announcement of a found word comes after the message that contains it.
Chat::Chat(DevService &service)
    : m_service(service), m_bot([this](const QJsonObject &message) {
          post(u"pub"_s, message);
          judge(message[u"pseudo"].toString(), message[u"message"].toString());
      })
{
    // Only the interval is set here; the timer starts in sockets(), as there is nobody to send
    // counts to before that.
    m_presence.setInterval(presenceMs);
    connect(&m_presence, &QTimer::timeout, this, &Chat::sendOnline);
    reset();
}

ChatSockets &Chat::sockets()
{
    // Made on first use: its Origin check needs the service's port.
    if (!m_sockets) {
        m_sockets = new ChatSockets(
            m_service.origin(), [this](const RecordedRequest &r) { return m_service.sessions().of(r); }, this);
        // Lets the sockets ask for the counts to be sent at once, between two ticks of the timer.
        m_sockets->onPresence = [this] { sendOnline(); };
        m_presence.start();
    }
    return *m_sockets;
}

void Chat::addRoutes()
{
    // The first route is the one the chat client talks to; the second lets a test put the chat in
    // a chosen state.
    m_service.route(u"/chat/api.php"_s, [this](const RecordedRequest &r) { return api(r); });
    m_service.route(u"/_dev/chat"_s, [this](const RecordedRequest &r) { return steer(r); });
}

// The rate is stored because reset() restores it. It also empties and refills the rooms, unlike
// the "rate" of steer, which changes the bot alone and lasts until the next reset.
void Chat::setDemoRate(double perSecond)
{
    m_demoRate = perSecond;
    reset();
}

// Everything the chat remembers goes back to its starting value before demo() refills the rooms.
// New state that a test can change must be cleared here too, or it leaks into the next test.
void Chat::reset()
{
    if (m_sockets)
        m_sockets->reset();
    m_rooms.clear();
    // Ids must restart before demo() runs, since its sample reply names message 3.
    m_nextId = 1;
    m_vip = m_vipPlus = false;
    m_tokens = u"ok"_s;
    m_refuse.clear();
    m_answered.clear();
    m_entrants.clear();
    m_mine = -1;
    m_poll = {};
    m_onlineBase = {{u"pub"_s, 1234}, {u"vip"_s, 87}, {u"vipplus"_s, 12}};
    // The counter and the marks compared with it are cleared together: a mark left at 9 against a
    // counter restarted at 0 would hide the next nine changes from that session.
    m_reactionChanges = 0;
    m_reactionsSeen.clear();
    m_bot.setRate(m_demoRate);
    demo();
}

void Chat::demo()
{
    m_game = {};
    m_secret.clear();
    m_drawCode = u"VIP-3F2A9C"_s;
    announce(u"👋 Bienvenue dans le chat de **La Maison** ! Reste courtois, la modération veille."_s);
    for (int i = 0; i < 6; ++i)
        post(u"pub"_s, ChatBot::message(i, i));
    // Index 2 is the third message of a room that was empty when demo() began. These reactions do
    // not move m_reactionChanges; they reach clients inside the message itself.
    m_rooms[u"pub"_s].messages[2].reactions = {{u"🔥"_s, {u"Lou"_s, u"Max"_s, u"Tom"_s}}, {u"👏"_s, {u"Sam"_s}}};
    post(u"pub"_s,
         {{u"pseudo"_s, u"Tom"_s},
          {u"message"_s, u"Elle va gagner c'est sûr"_s},
          {u"reply_to"_s, 3},
          {u"reply_pseudo"_s, u"Inès"_s},
          {u"reply_excerpt"_s, ChatBot::line(2)}});
    announce(u"🎁 **Concours VIP** : tape le code %1 pour gagner un mois VIP !"_s.arg(m_drawCode));
    setPoll(u"open"_s);
    startGame(u"quiz"_s);
    post(u"vip"_s,
         {{u"pseudo"_s, u"Max"_s}, {u"role"_s, u"vip"_s}, {u"message"_s, u"Le salon VIP est calme ce soir"_s}});
    post(u"vipplus"_s,
         {{u"pseudo"_s, u"Sam"_s}, {u"role"_s, u"vipplus"_s}, {u"message"_s, u"Bienvenue au salon VIP+ 💎"_s}});
}

// Returns the error code to send, or an empty string when the room is open to the member. VIP+
// opens the vip room as well as its own.
QString Chat::refusal(const QString &channel) const
{
    if (channel == u"vip" && !m_vip && !m_vipPlus)
        return u"vip_only"_s;
    if (channel == u"vipplus" && !m_vipPlus)
        return u"vipplus_only"_s;
    return {};
}

// The checks run from the session (401) to the shape of the request (400), the room's name (400)
// and the right to enter it (403), so act can count on a session and a JSON object.
Reply Chat::api(const RecordedRequest &request)
{
    const QByteArray session = m_service.sessions().of(request);
    if (session.isEmpty())
        return Reply::error(401, u"login"_s, u"Connecte-toi pour discuter."_s);
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (request.method != u"POST" || !document.isObject()
        || !request.header("Content-Type").startsWith("application/json"))
        return Reply::error(400, u"bad_request"_s);
    const QJsonObject body = document.object();
    const QString action = body[u"action"].toString();
    // Reactions name a message, not a room.
    if (action != u"react") {
        // A missing or non-string channel reads as an empty string, so both end in no_channel.
        const QString channel = body[u"channel"].toString();
        if (channel.isEmpty())
            return Reply::error(400, u"no_channel"_s);
        if (const QString refused = refusal(channel); !refused.isEmpty())
            return Reply::error(403, refused);
    }
    return act(action, body, session);
}

// Runs one action for a request that api has already checked. An unknown action falls through to
// bad_action.
Reply Chat::act(const QString &action, const QJsonObject &body, const QByteArray &session)
{
    const QString channel = ChatSockets::roomOf(body[u"channel"].toString());
    if (action == u"boot")
        return Reply::ok(
            {{u"me"_s,
              QJsonObject{{u"pseudo"_s, me}, {u"is_vip"_s, m_vip || m_vipPlus}, {u"is_vip_plus"_s, m_vipPlus}}},
             {u"maxlen"_s, maxLen},
             {u"emojis"_s, QJsonObject{{u"mine"_s, QJsonArray::fromStringList(emojis)}}}});
    // m_tokens picks the outcome: "refuse" answers 503, "empty" a success with an empty token, and
    // any other value a real grant. Outside "refuse", this call is also what first creates the
    // sockets.
    if (action == u"wstoken") {
        if (m_tokens == u"refuse")
            return Reply::error(503, u"ws_unavailable"_s);
        const QString token = m_tokens == u"empty" ? QString() : sockets().grant(session, body[u"channel"].toString());
        return Reply::ok({{u"token"_s, token}, {u"url"_s, sockets().url()}});
    }
    // The code set through steer is sent as it stands, and blocks fetch alone: sending and the
    // other actions go on working.
    if (action == u"fetch" && !m_refuse.isEmpty())
        return Reply::error(403, m_refuse);
    if (action == u"fetch")
        return fetch(channel, body[u"since_id"].toInteger(), session);
    if (action == u"send")
        return send(channel, body);
    if (action == u"quiz_answer")
        return answer(body, session);
    if (action == u"poll_vote")
        return vote(body);
    if (action == u"react")
        return react(body);
    if (action == u"vipcode")
        return enterDraw(body, session);
    // Any positive id is accepted, whether or not such a message exists, and nothing is recorded.
    if (action == u"report")
        return body[u"msg_id"].toInteger() > 0 ? Reply::ok() : Reply::error(400, u"bad_msg"_s);
    return Reply::error(400, u"bad_action"_s);
}

// A first fetch (since_id 0) brings the room's latest messages, a later one those after its
// since_id; each message carries its reactions, and react_updates the messages whose reactions
// changed since this member's previous fetch of the room.
Reply Chat::fetch(const QString &channel, qint64 since, const QByteArray &session)
{
    const Room &room = m_rooms[channel];
    QJsonArray messages;
    QJsonObject updates;
    // A reference, so that the assignment after the loop updates the stored mark. The key joins
    // session and room, because reading one room must not mark the changes of another as seen.
    qint64 &seen = m_reactionsSeen[session + '/' + channel.toUtf8()];
    // With 120 messages kept, a first fetch starts at index 70 and brings the last 50. A later
    // fetch starts at 0 and relies on the id test instead.
    const qsizetype from = since == 0 ? std::max<qsizetype>(0, room.messages.size() - backlog) : 0;
    for (qsizetype i = 0; i < room.messages.size(); ++i) {
        const Message &m = room.messages[i];
        const qint64 id = m.j[u"id"].toInteger();
        if (i >= from && (id > since || since == 0))
            messages.append(withReactions(m));
        // Looks at every kept message, even those left out of the answer. One that has lost its
        // last reaction is sent with an empty object, which tells the client to clear it.
        if (m.reactedAt > seen)
            updates.insert(QString::number(id), reactionsOf(m));
    }
    // Moved only after the loop, which still needs the old mark.
    seen = m_reactionChanges;
    QJsonObject answer{{u"messages"_s, messages},
                       {u"deleted_ids"_s, room.deleted},
                       {u"online"_s, online(channel)},
                       {u"react_updates"_s, updates}};
    if (!m_game.isEmpty())
        answer.insert(u"game"_s, m_game);
    if (!m_poll.isEmpty())
        answer.insert(u"cpoll"_s, pollRecord());
    return Reply::ok(answer);
}

// Turns a typed text into a message of the room, or into a private answer for a command. The known
// commands return before anything is posted, so the room never sees them.
Reply Chat::send(const QString &channel, const QJsonObject &body)
{
    const QString text = body[u"message"].toString();
    if (text.trimmed().isEmpty())
        return Reply::error(400, u"empty"_s, u"Message vide."_s);
    if (text.size() > 4 * maxLen) // the service counts characters its own way; only abuse is refused
        return Reply::error(400, u"too_long"_s, u"Message trop long."_s);
    if (text.startsWith(u"/hype"))
        return Reply::ok({{u"info"_s, u"⚡ Hype envoyée, merci !"_s}});
    if (text.startsWith(u"/voix"))
        return Reply::ok({{u"info"_s, u"❓ Ta question est partie à La Voix."_s}});
    if (text.startsWith(u'/'))
        return Reply::error(400, u"bad_command"_s, u"Commande inconnue."_s);
    QJsonObject message{{u"pseudo"_s, me}, {u"message"_s, text}, {u"avatar"_s, QString()}};
    const qint64 replyTo = body[u"reply_to"].toInteger();
    // The quote is built from the stored message, not from what the client sent. If the id is not
    // in this room, the message is still posted, without reply fields.
    for (const Message &m : std::as_const(m_rooms[channel].messages)) {
        if (replyTo > 0 && m.j[u"id"].toInteger() == replyTo) {
            message.insert(u"reply_to"_s, replyTo);
            message.insert(u"reply_pseudo"_s, m.j[u"pseudo"]);
            message.insert(u"reply_excerpt"_s, m.j[u"message"].toString().left(40));
        }
    }
    post(channel, message);
    judge(me, text);
    return Reply::ok();
}

// Each session has one try per quiz. It is used up whether the answer is right or wrong, and
// startGame gives it back. A right answer does not end the quiz.
Reply Chat::answer(const QJsonObject &body, const QByteArray &session)
{
    if (m_game[u"type"].toString() != u"quiz")
        return Reply::error(409, u"no_quiz"_s, u"Pas de quiz en cours."_s);
    if (m_answered.contains(session))
        return Reply::error(409, u"already"_s, u"Tu as déjà répondu à ce quiz."_s);
    m_answered.insert(session);
    return Reply::ok({{u"won"_s, body[u"answer"].toString() == m_correct}});
}

Reply Chat::vote(const QJsonObject &body)
{
    if (m_poll.isEmpty() || m_poll[u"closed"].toBool())
        return Reply::error(409, u"poll_closed"_s, u"Le sondage est terminé."_s);
    // The default of -1 makes a missing option fail the range test instead of counting for option
    // 0.
    const qint64 opt = body[u"opt"].toInteger(-1);
    QJsonArray counts = m_poll[u"counts"].toArray();
    if (opt < 0 || opt >= counts.size())
        return Reply::error(400, u"bad_opt"_s, u"Option inconnue."_s);
    // A new vote replaces the earlier one. From 12, 7, 3, voting 0 gives 13, 7, 3 (total 23); then
    // voting 2 gives 12, 7, 4, still 23.
    if (m_mine >= 0)
        counts[m_mine] = counts[m_mine].toInteger() - 1;
    counts[opt] = counts[opt].toInteger() + 1;
    m_mine = opt;
    // counts is a copy of the array, so it has to be written back into the poll.
    m_poll[u"counts"_s] = counts;
    qint64 total = 0;
    for (const QJsonValue &c : counts)
        total += c.toInteger();
    m_poll[u"total"_s] = total;
    return Reply::ok({{u"cpoll"_s, pollRecord()}});
}

Reply Chat::react(const QJsonObject &body)
{
    const QString emoji = body[u"emoji"].toString();
    if (!emojis.contains(emoji))
        return Reply::error(400, u"bad_emoji"_s, u"Réaction inconnue."_s);
    const qint64 id = body[u"msg_id"].toInteger();
    // The request names no room, so all are searched, and the first message with this id takes the
    // reaction.
    for (Room &room : m_rooms) {
        for (Message &m : room.messages) {
            if (m.j[u"id"].toInteger() != id)
                continue;
            QSet<QString> &who = m.reactions[emoji];
            // A second click takes the reaction back.
            if (!who.remove(me))
                who.insert(me);
            // The lookup above creates a set for an emoji not yet used, and a removal can empty
            // one. Dropping it keeps emojis with a count of zero out of the answers.
            if (who.isEmpty())
                m.reactions.remove(emoji);
            // The change gets the next number, say 5. A session whose mark is 4 receives it at its
            // next fetch and moves to 5. No socket frame is sent for reactions.
            m.reactedAt = ++m_reactionChanges;
            return Reply::ok();
        }
    }
    return Reply::error(404, u"no_msg"_s, u"Ce message n'existe plus."_s);
}

Reply Chat::enterDraw(const QJsonObject &body, const QByteArray &session)
{
    if (body[u"code"].toString() != m_drawCode)
        return Reply::error(400, u"bad_code"_s, u"Code invalide ou concours terminé."_s);
    // Entering twice is a success with a notice, not an error, and does not add a second entry.
    if (m_entrants.contains(session))
        return Reply::ok({{u"info"_s, u"Tu participes déjà, bonne chance !"_s}});
    m_entrants.insert(session);
    return Reply::ok();
}

// Stores a message in a room and pushes it to the connected sockets. A message that brings its own
// id keeps it and leaves m_nextId alone, so such an id can repeat one already used.
qint64 Chat::post(const QString &channel, QJsonObject message)
{
    const qint64 id = message.contains(u"id") ? message[u"id"].toInteger() : m_nextId++;
    if (!message.contains(u"id"))
        message.insert(u"id"_s, id);
    if (!message.contains(u"time"))
        message.insert(u"time"_s, clockTime());
    Room &room = m_rooms[channel];
    room.messages.append({message, {}});
    if (room.messages.size() > keptPerRoom)
        room.messages.removeFirst();
    // Before any socket exists the message is only stored, and clients get it by fetch.
    if (m_sockets)
        m_sockets->broadcast(channel, {{u"ev"_s, u"msg"_s}, {u"msg"_s, message}});
    return id;
}

void Chat::announce(const QString &markdown)
{
    post(u"pub"_s, {{u"type"_s, u"system"_s}, {u"pseudo"_s, u"Velmora"_s}, {u"message"_s, markdown}});
}

// Ends the word game when a text contains the secret, in any case and even inside a longer word:
// "Tournesols" wins for "tournesol".
void Chat::judge(const QString &pseudo, const QString &text)
{
    if (m_secret.isEmpty() || !text.contains(m_secret, Qt::CaseInsensitive))
        return;
    // Copied because the announcement still needs the word after m_secret is cleared.
    const QString word = m_secret;
    m_game = {};
    m_secret.clear();
    announce(u"🎉 **%1** a trouvé le mot secret : *%2* !"_s.arg(pseudo, word));
}

void Chat::startGame(const QString &type)
{
    // Seeded once from the clock and then raised by one per game, so two games started within the
    // same second still differ in "started".
    static qint64 stamp = QDateTime::currentSecsSinceEpoch();
    // Clearing both lets every session answer again and stops the word of an earlier game from
    // being won during a quiz.
    m_answered.clear();
    m_secret.clear();
    if (type == u"quiz") {
        m_correct = u"B"_s;
        m_game = {{u"type"_s, u"quiz"_s},
                  {u"question"_s, u"Qui a gagné l'épreuve des cuisines hier ?"_s},
                  {u"mcq"_s, true},
                  {u"choices"_s, QJsonObject{{u"B"_s, u"Léa"_s}, {u"A"_s, u"Hugo"_s}, {u"C"_s, u"Inès"_s}}},
                  {u"started"_s, ++stamp}};
        announce(u"🎮 **Quiz** : réponds vite, les bonnes réponses gagnent des points !"_s);
    } else if (type == u"word") {
        m_secret = u"tournesol"_s;
        m_game = {{u"type"_s, u"word"_s}, {u"started"_s, ++stamp}};
        announce(u"🤫 **Mot secret** : un mot est caché, écris-le dans tes messages pour gagner !"_s);
    } else {
        // Any other type, the empty string included, ends the current game without an
        // announcement.
        m_game = {};
    }
}

// An empty state removes the poll. Any other creates it if there is none, then sets whether it is
// closed; a poll closed and opened again therefore keeps its votes.
void Chat::setPoll(const QString &state)
{
    if (state.isEmpty()) {
        m_poll = {};
        return;
    }
    if (m_poll.isEmpty()) {
        m_mine = -1;
        m_poll = {{u"q"_s, u"Qui doit quitter la maison ?"_s},
                  {u"opts"_s, QJsonArray{u"Léa"_s, u"Hugo"_s, u"Inès"_s}},
                  {u"counts"_s, QJsonArray{12, 7, 3}},
                  {u"total"_s, 22}};
    }
    m_poll[u"closed"_s] = state == u"closed";
}

// Adds the member's own choice to the shared poll. The key is left out until there is a vote, as
// option 0 is a valid choice.
QJsonObject Chat::pollRecord() const
{
    QJsonObject record = m_poll;
    if (m_mine >= 0)
        record.insert(u"mine"_s, m_mine);
    return record;
}

QJsonObject Chat::reactionsOf(const Message &m) const
{
    QJsonObject out;
    for (auto it = m.reactions.cbegin(); it != m.reactions.cend(); ++it)
        out.insert(it.key(), QJsonObject{{u"n"_s, it.value().size()}, {u"mine"_s, it.value().contains(me)}});
    return out;
}

QJsonObject Chat::withReactions(const Message &m) const
{
    QJsonObject out = m.j;
    if (!m.reactions.isEmpty())
        out.insert(u"reactions"_s, reactionsOf(m));
    return out;
}

// Goes through every room, since ids supplied from outside may repeat. Clients learn of the
// removal in two ways: the socket frame now, and deleted_ids at each later fetch of the room.
void Chat::deleteMessage(qint64 id)
{
    for (auto it = m_rooms.begin(); it != m_rooms.end(); ++it) {
        const auto gone = std::remove_if(it->messages.begin(), it->messages.end(),
                                         [id](const Message &m) { return m.j[u"id"].toInteger() == id; });
        if (gone == it->messages.end())
            continue;
        it->messages.erase(gone, it->messages.end());
        it->deleted.append(id);
        if (m_sockets)
            m_sockets->broadcast(it.key(), {{u"ev"_s, u"del"_s}, {u"id"_s, id}});
    }
}

// The invented base count plus the sockets really connected; a room absent from the base counts
// from 0.
qint64 Chat::online(const QString &channel) const
{
    return m_onlineBase[channel].toInteger() + (m_sockets ? m_sockets->connected(channel) : 0);
}

void Chat::sendOnline()
{
    if (m_sockets)
        m_sockets->broadcast({},
                             {{u"ev"_s, u"n"_s},
                              {u"pub"_s, online(u"pub"_s)},
                              {u"vip"_s, online(u"vip"_s)},
                              {u"vipplus"_s, online(u"vipplus"_s)}});
}

// Applies the orders in a fixed sequence, whatever their order in the JSON. Reset and clear come
// first, so {"clear": true, "say": {…}} leaves just the new message.
Reply Chat::steer(const RecordedRequest &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject())
        return Reply::badControl();
    const QJsonObject c = document.object();
    if (c[u"reset"].toBool())
        reset();
    // m_nextId is kept, so messages posted after a clear still have higher ids than those a client
    // has already seen.
    if (c[u"clear"].toBool())
        m_rooms.clear();
    if (c.contains(u"vip"))
        m_vip = c[u"vip"].toBool();
    if (c.contains(u"vipplus"))
        m_vipPlus = c[u"vipplus"].toBool();
    if (c.contains(u"rate"))
        m_bot.setRate(std::clamp(c[u"rate"].toDouble(), 0.0, 100'000.0));
    if (c.contains(u"tokens"))
        m_tokens = c[u"tokens"].toString();
    if (c.contains(u"game"))
        startGame(c[u"game"].toString());
    if (c.contains(u"poll"))
        setPoll(c[u"poll"].toString());
    if (c[u"draw"].toBool()) {
        // The lower bound 0x100000 guarantees six hexadecimal digits. arg writes them in lower
        // case, hence toUpper, as enterDraw compares the code exactly.
        m_drawCode = u"VIP-%1"_s.arg(QRandomGenerator::global()->bounded(0x100000, 0xFFFFFF), 6, 16).toUpper();
        m_entrants.clear();
        announce(u"🎁 **Concours VIP** : tape le code %1 pour gagner un mois VIP !"_s.arg(m_drawCode));
    }
    qint64 said = 0;
    // A single object is treated as a list of one. Without "say" the list holds one value that is
    // not an object, which the loop skips, and the answer's id stays 0.
    const QJsonArray says = c[u"say"].isArray() ? c[u"say"].toArray() : QJsonArray{c[u"say"]};
    for (const QJsonValue &say : says) {
        // Posted without judge, so a steered message cannot win the word game. With several, the
        // id of the last one is returned.
        if (say.isObject())
            said = post(u"pub"_s, say.toObject());
    }
    if (c.contains(u"refuse"))
        m_refuse = c[u"refuse"].toString();
    if (c.contains(u"delete"))
        deleteMessage(c[u"delete"].toInteger());
    if (c[u"online"].isObject())
        m_onlineBase = c[u"online"].toObject();
    // These three act on existing sockets only; steering never creates them.
    if (m_sockets && c[u"drop"].toBool())
        m_sockets->dropAll();
    if (m_sockets && c[u"garbage"].toBool())
        m_sockets->garbage();
    if (m_sockets && c[u"silence"].toBool())
        m_sockets->silence();
    return Reply::ok(
        {{u"id"_s, said}, {u"code"_s, m_drawCode}, {u"sockets"_s, m_sockets ? m_sockets->connected(u"pub"_s) : 0}});
}

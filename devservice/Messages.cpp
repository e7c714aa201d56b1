// SPDX-License-Identifier: GPL-3.0-or-later
#include "Messages.h"

#include "Friends.h"
#include "RecordedRequest.h"
#include "Sessions.h"

#include <QJsonObject>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// Answers the private messages of a demo member from lists kept in memory. answer() checks the
// session, delivers the replies that have fallen due, then sends a POST with the right csrf value
// to act() and a GET to list(), who() or thread(). There is no timer: a reply from Max waits in
// its conversation until a request comes after its time. Message numbers come from one counter
// shared by the conversations, and both the order of the list and the "since" filter rest on it.
QString queryValue(const RecordedRequest &r, const QString &name)
{
    return QUrlQuery(r.query).queryItemValue(name, QUrl::FullyDecoded);
}
} // namespace

Messages::Messages(const Sessions &sessions, Friends &friends) : m_sessions(sessions), m_friends(friends)
{
    reset();
}

void Messages::reset()
{
    m_members = {{u"Max"_s, u"/avatars/max.png"_s, true},
                 {u"Zoé"_s, QString(), false},
                 {u"Lou"_s, u"/avatars/lou.png"_s, true},
                 {u"Nina"_s, QString(), false}};
    m_convs.clear();
    m_nextMessage = 1;
    // Zoé's message is added first and takes number 1, Max's take 2 to 5, so list() puts Max on
    // top.
    Conversation zoe{2, u"Zoé"_s, 0, {}, {}, {}, false};
    add(zoe, true, u"Merci pour l'invitation !"_s);
    Conversation max{1, u"Max"_s, 0, {}, {}, {}, false};
    add(max, false, u"Salut ! Tu regardes le live ce soir ?"_s);
    add(max, true, u"Oui, avec les replays de la semaine."_s);
    add(max, false, u"Oups, mauvais lien."_s, true);
    add(max, false, u"Je t'envoie le bon lien tout à l'heure."_s);
    max.unread = 2;
    // Max must stay in front, as fill() takes the first conversation for his; withMember() appends
    // new ones at the end.
    m_convs = {max, zoe};
}

void Messages::fill(int count)
{
    Conversation &max = m_convs.front();
    // The numbering goes on instead of starting again, so a client that asks with its last known
    // number receives the new messages. They alternate, beginning with one from Max; a count of 0
    // leaves the conversation out of list().
    max.msgs = {};
    for (int i = 0; i < count; ++i)
        add(max, i % 2, u"Message %1 : on se retrouve ce soir pour le direct ?"_s.arg(i + 1));
}

void Messages::hurry()
{
    for (Conversation &c : m_convs) {
        // The minimum leaves a reply that is already due as it is. Nothing is delivered here: the
        // next request does that through deliverAnswers().
        if (!c.answerDue.isEmpty())
            c.answerAt = std::min(c.answerAt, QDateTime::currentDateTime());
    }
}

void Messages::maxWrites(const QString &body)
{
    // Not null: Max accepts messages, and reset() begins a conversation with him that nothing here
    // removes.
    Conversation *c = withMember(u"Max"_s);
    add(*c, false, body);
    ++c->unread;
}

void Messages::add(Conversation &c, bool mine, const QString &body, bool deleted)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A deleted message keeps its number and place but loses its text. "when" goes down to the
    // minute and has no year, so sorting must use the number.
    c.msgs.append(QJsonObject{{u"id"_s, m_nextMessage++},
                              {u"mine"_s, mine},
                              {u"deleted"_s, deleted},
                              {u"body"_s, deleted ? QString() : body},
                              {u"when"_s, now.toString(u"dd/MM HH:mm"_s)}});
}

Reply Messages::answer(const RecordedRequest &request)
{
    const QByteArray session = m_sessions.of(request);
    if (session.isEmpty())
        return Reply::error(401, u"login"_s, u"Connecte-toi pour continuer."_s);
    // Before the dispatch, so that this very request already lists or returns a reply that has
    // just fallen due.
    deliverAnswers();
    if (request.method == u"POST") {
        if (request.formField(u"csrf") != m_sessions.csrf(session))
            return Reply::error(403, u"csrf"_s);
        return act(request);
    }
    const QString a = queryValue(request, u"a"_s);
    if (a == u"list")
        return list();
    if (a == u"who")
        return who(queryValue(request, u"p"_s));
    // A missing or unreadable number becomes 0: no conversation has that number, which gives 404,
    // and "since" 0 returns the full thread.
    if (a == u"thread")
        return thread(queryValue(request, u"c"_s).toLongLong(), queryValue(request, u"since"_s).toLongLong());
    return Reply::error(400, u"bad_action"_s);
}

// Max's answers become visible once their time has come.
void Messages::deliverAnswers()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (Conversation &c : m_convs) {
        if (c.answerDue.isEmpty() || c.answerAt > now)
            continue;
        add(c, false, c.answerDue);
        // The empty text marks the reply as delivered; without this, each later request would add
        // it again.
        c.answerDue.clear();
        ++c.unread;
    }
}

Reply Messages::list()
{
    QJsonArray convs;
    // The conversation with the newest message first.
    QList<const Conversation *> order;
    // Leaving out empty conversations also lets the sort and the loop below take msgs.last()
    // without a test.
    for (const Conversation &c : m_convs) {
        if (!c.msgs.isEmpty())
            order.append(&c);
    }
    std::stable_sort(order.begin(), order.end(), [](const Conversation *a, const Conversation *b) {
        return a->msgs.last()[u"id"].toInteger() > b->msgs.last()[u"id"].toInteger();
    });
    for (const Conversation *c : order) {
        const QJsonObject last = c->msgs.last().toObject();
        const Member *m = member(c->with);
        convs.append(
            QJsonObject{{u"id"_s, c->id},
                        {u"with"_s, QJsonObject{{u"name"_s, c->with}, {u"avatar"_s, m ? m->avatar : QString()}}},
                        {u"unread"_s, c->unread},
                        {u"mine"_s, last[u"mine"]},
                        {u"last"_s, last[u"deleted"].toBool() ? u"Message supprimé"_s : last[u"body"].toString()}});
    }
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"convs"_s, convs}});
}

Reply Messages::who(const QString &pseudo) const
{
    const Member *m = member(pseudo);
    if (!m)
        return Reply::error(404, u"not_found"_s, u"Aucun membre ne porte ce pseudo."_s);
    // Compared with the member's own spelling, not the one typed: member() ignores case, so "max"
    // finds Max and his conversation 1. A "conv" of 0 says that there is none yet.
    const auto existing =
        std::find_if(m_convs.begin(), m_convs.end(), [m](const Conversation &c) { return c.with == m->name; });
    const qint64 conv = existing == m_convs.end() ? 0 : existing->id;
    const QString why = m->open ? QString() : u"%1 n'accepte que les messages de ses amis."_s.arg(m->name);
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"can"_s, m->open}, {u"conv"_s, conv}, {u"why"_s, why}});
}

Reply Messages::thread(qint64 conv, qint64 since)
{
    Conversation *c = find(conv);
    if (!c)
        return Reply::error(404, u"not_found"_s);
    // Opening the thread marks it read in full, whatever "since" leaves out of the answer.
    c->unread = 0;
    QJsonArray newer;
    for (const QJsonValue &m : std::as_const(c->msgs)) {
        // Strictly greater, so a client passes the last number it has: after reset(), "since" 3 on
        // Max's thread returns messages 4 and 5.
        if (m[u"id"].toInteger() > since)
            newer.append(m);
    }
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"msgs"_s, newer}});
}

Reply Messages::act(const RecordedRequest &request)
{
    const QString a = request.formField(u"a");
    // Taken before the lookup by number, since a first message names a member with "to" and has no
    // conversation yet.
    if (a == u"send")
        return send(request);
    Conversation *c = find(request.formField(u"c").toLongLong());
    if (!c)
        return Reply::error(404, u"not_found"_s, u"Conversation introuvable."_s);
    if (a == u"block") {
        c->blocked = true;
        // Drops a reply still waiting, which deliverAnswers() would otherwise deliver after the
        // block.
        c->answerDue.clear();
        m_friends.drop(c->with);
        return Reply::json(QJsonObject{{u"ok"_s, true}, {u"msg"_s, u"%1 est bloqué."_s.arg(c->with)}});
    }
    // A report is acknowledged without being stored; without a reason it falls through to
    // "bad_action".
    if (a == u"report" && !request.formField(u"reason").isEmpty())
        return Reply::json(QJsonObject{{u"ok"_s, true}, {u"msg"_s, u"Signalement envoyé, merci."_s}});
    return Reply::error(400, u"bad_action"_s);
}

Reply Messages::send(const RecordedRequest &request)
{
    const QString body = request.formField(u"body");
    // Trimming serves this test alone: a body of spaces is refused, but an accepted one is stored
    // with its spaces.
    if (body.trimmed().isEmpty() || request.formField(u"kind") != u"text")
        return Reply::error(400, u"empty"_s, u"Message vide."_s);
    const QString to = request.formField(u"to");
    // "to" wins over "c" when both are given. Null covers an unknown number, an unknown member and
    // one who accepts no new conversation, and the three get the same answer.
    Conversation *c = to.isEmpty() ? find(request.formField(u"c").toLongLong()) : withMember(to);
    if (!c)
        return Reply::error(400, u"closed"_s, u"Tu ne peux pas lui écrire pour le moment."_s);
    add(*c, true, body);
    if (c->with == u"Max" && !c->blocked) {
        // Overwrites a reply still waiting and starts its delay again, so two quick messages bring
        // one answer, quoting the first 60 characters of the second.
        c->answerDue = u"Bien reçu : « %1 » 😉"_s.arg(body.left(60));
        c->answerAt = QDateTime::currentDateTime().addMSecs(answerMs);
    }
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"conv"_s, c->id}});
}

Messages::Conversation *Messages::find(qint64 id)
{
    // The pointer leads into m_convs and holds until a conversation is appended or the list is
    // reset.
    const auto it = std::find_if(m_convs.begin(), m_convs.end(), [id](const Conversation &c) { return c.id == id; });
    return it == m_convs.end() ? nullptr : &*it;
}

// The conversation with this member, begun when there is none yet and the member accepts it.
Messages::Conversation *Messages::withMember(const QString &name)
{
    const Member *m = member(name);
    if (!m)
        return nullptr;
    // Looked up before `open` is tested: Zoé takes no new conversations, yet the one she already
    // has can go on.
    for (Conversation &c : m_convs) {
        if (c.with == m->name)
            return &c;
    }
    if (!m->open)
        return nullptr;
    qint64 id = 0;
    for (const Conversation &c : m_convs)
        id = std::max(id, c.id);
    // One above the highest number in use: after reset() that is 1 and 2, so a first message to
    // Lou begins conversation 3.
    m_convs.append({id + 1, m->name, 0, {}, {}, {}, false});
    return &m_convs.last();
}

const Messages::Member *Messages::member(const QString &name) const
{
    // Ignores case; callers go on with the name stored in the member, which is how conversations
    // are matched.
    const auto it = std::find_if(m_members.begin(), m_members.end(),
                                 [&name](const Member &m) { return m.name.compare(name, Qt::CaseInsensitive) == 0; });
    return it == m_members.end() ? nullptr : &*it;
}

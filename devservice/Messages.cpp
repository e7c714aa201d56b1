// SPDX-License-Identifier: GPL-3.0-or-later
#include "Messages.h"

#include "RecordedRequest.h"
#include "Sessions.h"

#include <QJsonObject>
#include <QUrlQuery>

namespace {
QString queryValue(const RecordedRequest &r, const QString &name)
{
    return QUrlQuery(r.query).queryItemValue(name, QUrl::FullyDecoded);
}
} // namespace

Messages::Messages(const Sessions &sessions)
    : m_sessions(sessions)
{
    reset();
}

void Messages::reset()
{
    m_members = {{u"Max"_qs, u"/avatars/max.png"_qs, true},
                 {u"Zoé"_qs, QString(), false},
                 {u"Lou"_qs, u"/avatars/lou.png"_qs, true},
                 {u"Nina"_qs, QString(), false}};
    m_convs.clear();
    m_nextMessage = 1;
    Conversation zoe{2, u"Zoé"_qs, 0, {}, {}, {}};
    add(zoe, true, u"Merci pour l'invitation !"_qs);
    Conversation max{1, u"Max"_qs, 0, {}, {}, {}};
    add(max, false, u"Salut ! Tu regardes le live ce soir ?"_qs);
    add(max, true, u"Oui, avec les replays de la semaine."_qs);
    add(max, false, u"Oups, mauvais lien."_qs, true);
    add(max, false, u"Je t'envoie le bon lien tout à l'heure."_qs);
    max.unread = 2;
    m_convs = {max, zoe};
}

void Messages::fill(int count)
{
    Conversation &max = m_convs.front();
    max.msgs = {};
    for (int i = 0; i < count; ++i)
        add(max, i % 2, u"Message %1 : on se retrouve ce soir pour le direct ?"_qs.arg(i + 1));
}

void Messages::add(Conversation &c, bool mine, const QString &body, bool deleted)
{
    const QDateTime now = QDateTime::currentDateTime();
    c.msgs.append(QJsonObject{{u"id"_qs, m_nextMessage++},
                              {u"mine"_qs, mine},
                              {u"deleted"_qs, deleted},
                              {u"body"_qs, deleted ? QString() : body},
                              {u"when"_qs, now.toString(u"dd/MM HH:mm"_qs)}});
}

Reply Messages::answer(const RecordedRequest &request)
{
    const QByteArray session = m_sessions.of(request);
    if (session.isEmpty())
        return Reply::error(401, u"login"_qs, u"Connecte-toi pour continuer."_qs);
    deliverAnswers();
    if (request.method == u"POST") {
        if (request.formField(u"csrf") != m_sessions.csrf(session))
            return Reply::error(403, u"csrf"_qs);
        return act(request);
    }
    const QString a = queryValue(request, u"a"_qs);
    if (a == u"list")
        return list();
    if (a == u"who")
        return who(queryValue(request, u"p"_qs));
    if (a == u"thread")
        return thread(queryValue(request, u"c"_qs).toLongLong(), queryValue(request, u"since"_qs).toLongLong());
    return Reply::error(400, u"bad_action"_qs);
}

// Max's answers become visible once their time has come.
void Messages::deliverAnswers()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (Conversation &c : m_convs) {
        if (c.answerDue.isEmpty() || c.answerAt > now)
            continue;
        add(c, false, c.answerDue);
        c.answerDue.clear();
        ++c.unread;
    }
}

Reply Messages::list()
{
    QJsonArray convs;
    // The conversation with the newest message first.
    QList<const Conversation *> order;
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
        convs.append(QJsonObject{
            {u"id"_qs, c->id},
            {u"with"_qs, QJsonObject{{u"name"_qs, c->with}, {u"avatar"_qs, m ? m->avatar : QString()}}},
            {u"unread"_qs, c->unread},
            {u"mine"_qs, last[u"mine"]},
            {u"last"_qs, last[u"deleted"].toBool() ? u"Message supprimé"_qs : last[u"body"].toString()}});
    }
    return Reply::json(QJsonObject{{u"ok"_qs, true}, {u"convs"_qs, convs}});
}

Reply Messages::who(const QString &pseudo) const
{
    const Member *m = member(pseudo);
    if (!m)
        return Reply::error(404, u"not_found"_qs, u"Aucun membre ne porte ce pseudo."_qs);
    const auto existing = std::find_if(m_convs.begin(), m_convs.end(), [m](const Conversation &c) { return c.with == m->name; });
    const qint64 conv = existing == m_convs.end() ? 0 : existing->id;
    const QString why = m->open ? QString() : u"%1 n'accepte que les messages de ses amis."_qs.arg(m->name);
    return Reply::json(QJsonObject{{u"ok"_qs, true}, {u"can"_qs, m->open}, {u"conv"_qs, conv}, {u"why"_qs, why}});
}

Reply Messages::thread(qint64 conv, qint64 since)
{
    Conversation *c = find(conv);
    if (!c)
        return Reply::error(404, u"not_found"_qs);
    c->unread = 0;
    QJsonArray newer;
    for (const QJsonValue &m : std::as_const(c->msgs)) {
        if (m[u"id"].toInteger() > since)
            newer.append(m);
    }
    return Reply::json(QJsonObject{{u"ok"_qs, true}, {u"msgs"_qs, newer}});
}

Reply Messages::act(const RecordedRequest &request)
{
    const QString a = request.formField(u"a");
    if (a == u"send")
        return send(request);
    Conversation *c = find(request.formField(u"c").toLongLong());
    if (!c)
        return Reply::error(404, u"not_found"_qs, u"Conversation introuvable."_qs);
    if (a == u"block")
        return Reply::json(QJsonObject{{u"ok"_qs, true}, {u"msg"_qs, u"%1 est bloqué."_qs.arg(c->with)}});
    if (a == u"report" && !request.formField(u"reason").isEmpty())
        return Reply::json(QJsonObject{{u"ok"_qs, true}, {u"msg"_qs, u"Signalement envoyé, merci."_qs}});
    return Reply::error(400, u"bad_action"_qs);
}

Reply Messages::send(const RecordedRequest &request)
{
    const QString body = request.formField(u"body");
    if (body.trimmed().isEmpty() || request.formField(u"kind") != u"text")
        return Reply::error(400, u"empty"_qs, u"Message vide."_qs);
    const QString to = request.formField(u"to");
    Conversation *c = to.isEmpty() ? find(request.formField(u"c").toLongLong()) : withMember(to);
    if (!c)
        return Reply::error(400, u"closed"_qs, u"Tu ne peux pas lui écrire pour le moment."_qs);
    add(*c, true, body);
    if (c->with == u"Max") {
        c->answerDue = u"Bien reçu : « %1 » 😉"_qs.arg(body.left(60));
        c->answerAt = QDateTime::currentDateTime().addMSecs(answerMs);
    }
    return Reply::json(QJsonObject{{u"ok"_qs, true}, {u"conv"_qs, c->id}});
}

Messages::Conversation *Messages::find(qint64 id)
{
    const auto it = std::find_if(m_convs.begin(), m_convs.end(), [id](const Conversation &c) { return c.id == id; });
    return it == m_convs.end() ? nullptr : &*it;
}

// The conversation with this member, begun when there is none yet and the member accepts it.
Messages::Conversation *Messages::withMember(const QString &name)
{
    const Member *m = member(name);
    if (!m)
        return nullptr;
    for (Conversation &c : m_convs) {
        if (c.with == m->name)
            return &c;
    }
    if (!m->open)
        return nullptr;
    qint64 id = 0;
    for (const Conversation &c : m_convs)
        id = std::max(id, c.id);
    m_convs.append({id + 1, m->name, 0, {}, {}, {}});
    return &m_convs.last();
}

const Messages::Member *Messages::member(const QString &name) const
{
    const auto it = std::find_if(m_members.begin(), m_members.end(),
                                 [&name](const Member &m) { return m.name.compare(name, Qt::CaseInsensitive) == 0; });
    return it == m_members.end() ? nullptr : &*it;
}

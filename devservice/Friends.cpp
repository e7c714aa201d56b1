// SPDX-License-Identifier: GPL-3.0-or-later
#include "Friends.h"

#include "RecordedRequest.h"
#include "Sessions.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {
// Keeps the member's friends and received requests as two JSON arrays in memory and answers the
// friends' path from them. answer first requires a session, then lists both arrays, or for a POST
// checks the form's token and hands over to act. Accepting or declining goes on to settle, which
// takes the request out of one array and may add its sender to the other. The arrays belong to
// this object and not to a session, so every session sees the same ones.
QJsonObject ok(const QString &message)
{
    return {{u"ok"_s, true}, {u"msg"_s, message}};
}
} // namespace

Friends::Friends(const Sessions &sessions) : m_sessions(sessions)
{
    // Shares reset() so that a new object and a restored one hold the same data.
    reset();
}

void Friends::reset()
{
    m_received =
        QJsonArray{QJsonObject{{u"id"_s, u"7"_s}, {u"name"_s, u"Lou"_s}, {u"avatar"_s, u"/avatars/lou.png"_s}}};
    m_friends =
        QJsonArray{QJsonObject{{u"name"_s, u"Max"_s}, {u"avatar"_s, u"/avatars/max.png"_s}, {u"online"_s, true}},
                   QJsonObject{{u"name"_s, u"Zoé"_s}, {u"avatar"_s, QString()}, {u"online"_s, false}}};
}

Reply Friends::answer(const RecordedRequest &request)
{
    const QByteArray session = m_sessions.of(request);
    if (session.isEmpty())
        return Reply::error(401, u"login"_s, u"Connecte-toi pour continuer."_s);
    // Any method other than POST gets the list. That list carries the token a POST must send back,
    // so a client reads it first.
    if (request.method != u"POST")
        return list(session);
    if (request.formField(u"csrf") != m_sessions.csrf(session))
        return Reply::error(403, u"csrf"_s);
    return act(request);
}

Reply Friends::list(const QByteArray &session) const
{
    return Reply::json(QJsonObject{{u"ok"_s, true},
                                   {u"csrf"_s, m_sessions.csrf(session)},
                                   {u"count"_s, m_friends.size()},
                                   {u"limit"_s, 100},
                                   {u"in"_s, m_received},
                                   {u"friends"_s, m_friends}});
}

Reply Friends::act(const RecordedRequest &request)
{
    const QString action = request.formField(u"a");
    if (action == u"add") {
        const QString to = request.formField(u"to");
        if (to.isEmpty())
            return Reply::error(400, u"bad_pseudo"_s);
        // Only the message is given: a sent request is not stored and appears in neither array.
        return Reply::json(ok(u"Demande envoyée à %1."_s.arg(to)));
    }
    if (action == u"accept" || action == u"decline")
        return settle(request.formField(u"uid"), action == u"accept");
    return Reply::error(400, u"bad_action"_s);
}

// Answers a received request: it leaves the list, and its sender becomes a friend when accepted.
Reply Friends::settle(const QString &uid, bool accept)
{
    for (qsizetype i = 0; i < m_received.size(); ++i) {
        const QJsonObject sender = m_received.at(i).toObject();
        if (sender.value(u"id").toString() != uid)
            continue;
        // Removed whether accepted or declined, so repeating the same uid ends in the 404 below.
        // `sender` is a copy and stays usable after the removal.
        m_received.removeAt(i);
        const QString name = sender.value(u"name").toString();
        if (!accept)
            return Reply::json(ok(u"Demande de %1 refusée."_s.arg(name)));
        // The new friend starts offline, and the request's id is not carried over.
        m_friends.append(QJsonObject{{u"name"_s, name}, {u"avatar"_s, sender.value(u"avatar")}, {u"online"_s, false}});
        return Reply::json(ok(u"%1 fait maintenant partie de tes amis."_s.arg(name)));
    }
    return Reply::error(404, u"not_found"_s, u"Cette demande n'existe plus."_s);
}

void Friends::drop(const QString &name)
{
    // Runs backwards because removeAt shifts the later entries down; going forwards would skip the
    // one after each removal. Every entry of that name goes.
    for (qsizetype i = m_friends.size() - 1; i >= 0; --i) {
        if (m_friends.at(i)[u"name"].toString() == name)
            m_friends.removeAt(i);
    }
}

#include "Friends.h"

#include "RecordedRequest.h"
#include "Sessions.h"

#include <QJsonObject>

namespace {
QJsonObject ok(const QString &message)
{
    return {{u"ok"_qs, true}, {u"msg"_qs, message}};
}
} // namespace

Friends::Friends(const Sessions &sessions)
    : m_sessions(sessions)
{
    reset();
}

void Friends::reset()
{
    m_received = QJsonArray{QJsonObject{
        {u"id"_qs, u"7"_qs}, {u"name"_qs, u"Lou"_qs}, {u"avatar"_qs, u"/avatars/lou.png"_qs}}};
    m_friends = QJsonArray{
        QJsonObject{
            {u"name"_qs, u"Max"_qs}, {u"avatar"_qs, u"/avatars/max.png"_qs}, {u"online"_qs, true}},
        QJsonObject{{u"name"_qs, u"Zoé"_qs}, {u"avatar"_qs, QString()}, {u"online"_qs, false}}};
}

Reply Friends::answer(const RecordedRequest &request)
{
    const QByteArray session = m_sessions.of(request);
    if (session.isEmpty())
        return Reply::error(401, u"login"_qs, u"Connecte-toi pour continuer."_qs);
    if (request.method != u"POST")
        return list(session);
    if (request.formField(u"csrf") != m_sessions.csrf(session))
        return Reply::error(403, u"csrf"_qs);
    return act(request);
}

Reply Friends::list(const QByteArray &session) const
{
    return Reply::json(QJsonObject{{u"ok"_qs, true},
                                   {u"csrf"_qs, m_sessions.csrf(session)},
                                   {u"count"_qs, m_friends.size()},
                                   {u"limit"_qs, 100},
                                   {u"in"_qs, m_received},
                                   {u"friends"_qs, m_friends}});
}

Reply Friends::act(const RecordedRequest &request)
{
    const QString action = request.formField(u"a");
    if (action == u"add") {
        const QString to = request.formField(u"to");
        if (to.isEmpty())
            return Reply::error(400, u"bad_pseudo"_qs);
        return Reply::json(ok(u"Demande envoyée à %1."_qs.arg(to)));
    }
    if (action == u"accept" || action == u"decline")
        return settle(request.formField(u"uid"), action == u"accept");
    return Reply::error(400, u"bad_action"_qs);
}

// Answers a received request: it leaves the list, and its sender becomes a friend when accepted.
Reply Friends::settle(const QString &uid, bool accept)
{
    for (qsizetype i = 0; i < m_received.size(); ++i) {
        const QJsonObject sender = m_received.at(i).toObject();
        if (sender.value(u"id").toString() != uid)
            continue;
        m_received.removeAt(i);
        const QString name = sender.value(u"name").toString();
        if (!accept)
            return Reply::json(ok(u"Demande de %1 refusée."_qs.arg(name)));
        m_friends.append(QJsonObject{
            {u"name"_qs, name}, {u"avatar"_qs, sender.value(u"avatar")}, {u"online"_qs, false}});
        return Reply::json(ok(u"%1 fait maintenant partie de tes amis."_qs.arg(name)));
    }
    return Reply::error(404, u"not_found"_qs, u"Cette demande n'existe plus."_qs);
}

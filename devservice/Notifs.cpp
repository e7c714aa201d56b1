// SPDX-License-Identifier: GPL-3.0-or-later
#include "Notifs.h"

#include "RecordedRequest.h"
#include "Sessions.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

// Answers the member's notification requests: a GET lists them, a POST reports which were seen.
// answer() checks the session first, then hands a POST to markSeen() and any other method to
// list(). The listing puts what arrive() stored ahead of four fixed items and carries the token
// that markSeen() expects back. Reported keys are only collected; they do not filter the listing.
Notifs::Notifs(const Sessions &sessions) : m_sessions(sessions)
{
}

Reply Notifs::answer(const RecordedRequest &request)
{
    const QByteArray session = m_sessions.of(request);
    if (session.isEmpty())
        return Reply::error(401, u"login"_s, u"Connecte-toi pour continuer."_s);
    if (request.method == u"POST")
        return markSeen(request, session);
    return list(session);
}

Reply Notifs::list(const QByteArray &session) const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Item
    {
        const char16_t *icon, *text;
        qint64 age;
        const char16_t *href;
        bool sticky;
        const char16_t *key;
    };
    // The number is an age in seconds, subtracted from the current time on each request, so Max's
    // message is three hours old whenever it is listed.
    static const Item items[] = {
        {u"🎬", u"Nouveau replay : la soirée d'hier est en ligne.", 300, u"/replays.php?p=maison", false, u"replay-1"},
        {u"✉️", u"Max t'a écrit.", 3 * 3600, u"/account/messages.php", false, u"dm-1"},
        {u"👑", u"Le VIP à -20 % cette semaine : zéro pub, HD.", 2 * 86400, u"/abonnement/", true, u"offer-vip"},
        {u"🎫", u"Le support a répondu à ton ticket.", 5 * 86400, u"/account/signalements.php?id=1", false, u"ticket-1"},
    };
    QJsonArray list;
    // Stored oldest first, so walking backwards lists the latest first. The key comes from the
    // stored position and stays put when more arrive: the third one is "new-3" until reset().
    for (qsizetype n = m_arrived.size() - 1; n >= 0; --n) {
        list.append(QJsonObject{{u"icon"_s, u"👥"_s},
                                {u"text"_s, m_arrived[n].second},
                                {u"ts"_s, m_arrived[n].first},
                                {u"href"_s, u"/account/amis.php"_s},
                                {u"sticky"_s, false},
                                {u"k"_s, u"new-%1"_s.arg(n + 1)}});
    }
    for (const Item &i : items) {
        list.append(QJsonObject{{u"icon"_s, QString::fromUtf16(i.icon)},
                                {u"text"_s, QString::fromUtf16(i.text)},
                                {u"ts"_s, now - i.age},
                                {u"href"_s, QString::fromUtf16(i.href)},
                                {u"sticky"_s, i.sticky},
                                {u"k"_s, QString::fromUtf16(i.key)}});
    }
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"items"_s, list}, {u"csrf"_s, m_sessions.csrf(session)}});
}

void Notifs::arrive(const QString &text)
{
    m_arrived.append({QDateTime::currentSecsSinceEpoch(), text});
}

Reply Notifs::markSeen(const RecordedRequest &request, const QByteArray &session)
{
    if (request.formField(u"csrf") != m_sessions.csrf(session))
        return Reply::error(403, u"csrf"_s);
    if (request.formField(u"a") != u"seen")
        return Reply::error(400, u"bad_action"_s);
    // Split by hand because "k[]" repeats and formField() returns only the first match. Names are
    // decoded before comparing, so "k%5B%5D=dm-1" adds "dm-1". Duplicates are kept.
    for (const QByteArray &pair : request.body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0 && QByteArray::fromPercentEncoding(pair.first(eq)) == "k[]")
            m_seen.append(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.sliced(eq + 1))));
    }
    return Reply::json(QJsonObject{{u"ok"_s, true}});
}

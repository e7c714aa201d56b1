// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

class Friends;
class Sessions;
struct RecordedRequest;

// "/sys/dm.php": the demo member's private conversations. GET a=list, a=who (may the member write
// to this pseudonym), a=thread (messages above `since`); POST send, block and report, forms that
// carry the session's "csrf" token. Max, a friend, answers every message a moment later. A block
// holds: the blocked member's messages stop (an answer on its way included) and he leaves the
// member's friends.
class Messages
{
public:
    Messages(const Sessions &sessions, Friends &friends);

    Reply answer(const RecordedRequest &request);
    // Back to the demo data: a conversation with Max (unread, one message deleted), one with Zoé.
    void reset();
    // Max writes to the member, unasked: one more unread message in their conversation.
    void maxWrites(const QString &body);
    // Max's answers on their way come now, as if their time had come.
    void hurry();
    // The conversation with Max holds `count` messages (one in two the member's), for benchmarks.
    void fill(int count);

    // Who answers, and how long after the member's message.
    static constexpr qint64 answerMs = 2000;

private:
    struct Conversation
    {
        qint64 id = 0;
        QString with;
        int unread = 0;
        QJsonArray msgs;
        QString answerDue; // Max's answer, waiting for its time
        QDateTime answerAt;
        bool blocked = false;
    };
    struct Member
    {
        QString name;
        QString avatar;
        bool open = true; // accepts messages from anyone
    };

    Reply list();
    Reply who(const QString &pseudo) const;
    Reply thread(qint64 conv, qint64 since);
    Reply act(const RecordedRequest &request);
    Reply send(const RecordedRequest &request);
    Conversation *find(qint64 id);
    Conversation *withMember(const QString &name);
    const Member *member(const QString &name) const;
    void add(Conversation &c, bool mine, const QString &body, bool deleted = false);
    void deliverAnswers();

    const Sessions &m_sessions;
    Friends &m_friends;
    QList<Member> m_members;
    QList<Conversation> m_convs;
    qint64 m_nextMessage = 1;
};

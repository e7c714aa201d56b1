// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

#include <QJsonArray>

class Sessions;
struct RecordedRequest;

// "/sys/friends.php": the demo member's friends and received friend requests (GET), and the
// actions add, accept and decline (POST, a form that carries the session's "csrf" token).
class Friends
{
public:
    explicit Friends(const Sessions &sessions);

    Reply answer(const RecordedRequest &request);
    // Back to the demo data: two friends, one request received.
    void reset();
    // The member blocked this one: no longer a friend.
    void drop(const QString &name);

private:
    Reply list(const QByteArray &session) const;
    Reply act(const RecordedRequest &request);
    Reply settle(const QString &uid, bool accept);

    const Sessions &m_sessions;
    QJsonArray m_received;
    QJsonArray m_friends;
};

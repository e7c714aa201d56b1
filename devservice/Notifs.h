// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

#include <QStringList>

class Sessions;
struct RecordedRequest;

// "/sys/notifs.php": the demo member's notifications (GET pg=app, with the session's token), some
// sticky, and the form a=seen that reports the keys now seen (k[] fields, then "csrf").
class Notifs
{
public:
    explicit Notifs(const Sessions &sessions);

    Reply answer(const RecordedRequest &request);
    // The keys reported as seen, in the order received.
    QStringList seen() const { return m_seen; }
    // A new notification, listed first from now on.
    void arrive(const QString &text);
    void reset()
    {
        m_seen.clear();
        m_arrived.clear();
    }

private:
    Reply list(const QByteArray &session) const;
    Reply markSeen(const RecordedRequest &request, const QByteArray &session);

    const Sessions &m_sessions;
    QStringList m_seen;
    QList<std::pair<qint64, QString>> m_arrived; // when, text
};

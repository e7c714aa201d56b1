// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QStringList>

// What this profile has already shown the member, kept between runs ("unread.ini"): the keys of
// the notifications the notifications page showed, and of each ticket its status when the member
// last opened it and the time of its last change when the member last had it open; and whether
// arrivals are told on the desktop. Counts of what is new are made
// against it, without telling the service anything.
class UnreadMemory
{
public:
    // What the file remembers at most: the notifications and tickets listed first, keys and
    // statuses cut to a length no real one reaches; more would only make the file large.
    static constexpr qsizetype maxNotifs = 300;
    static constexpr qsizetype maxTickets = 200;
    static constexpr qsizetype maxKey = 100;
    static constexpr qsizetype maxStatus = 100;
    // The file's size, with a wide margin over what those can make.
    static constexpr qint64 maxBytes = 512 * 1024;
    // Unread counts saturate there ("99+" is what shows anyway).
    static constexpr int maxCount = 1'000'000;
    static int addCount(int total, qint64 more);

    static QStringList shownNotifs();
    // The keys the notifications page shows now (the first maxNotifs of at most maxKey characters);
    // the ones it no longer lists are forgotten.
    static void setShownNotifs(const QStringList &keys);

    // A ticket as the member last saw it: its status label, and the list's time of its last change
    // (a message of either side moves it, so a staff message on a ticket whose status stays shows).
    struct Ticket
    {
        QString status;
        qint64 updated = 0;
        bool operator==(const Ticket &) const = default;
    };
    // Ticket id -> as last seen (or as first listed).
    static QHash<qint64, Ticket> tickets();
    static void setTicketStatus(qint64 id, const QString &status);
    static void setTicketUpdated(qint64 id, qint64 updated);
    // Keeps the tickets of this list only (the first maxTickets), and takes what was never seen of
    // them as seen.
    static QHash<qint64, Ticket> keepTickets(const QHash<qint64, Ticket> &listed);

    // Desktop notifications; on until the member turns them off.
    static bool desktopAlerts();
    static void setDesktopAlerts(bool on);
};

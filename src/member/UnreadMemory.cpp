// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnreadMemory.h"

#include "MemberLog.h"
#include "Profile.h"

#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Stores what the member has seen in one settings file, with no copy held in memory here: reads go
// through settings and writes through change. A ticket is split over two groups under the same id,
// its status in one and its time in the other, so that either can be written alone. tickets joins
// the two again, and keepTickets fits them to the tickets now listed.
QString fileName()
{
    return Profile::file(u"unread.ini"_s);
}

QVariantHash settings()
{
    return Profile::settings(fileName(), UnreadMemory::maxBytes);
}

void change(const std::function<void(QSettings &)> &edit)
{
    QString error;
    // A failed write is logged and goes no further: callers are not told and carry on.
    if (!Profile::changeSettings(fileName(), UnreadMemory::maxBytes, edit, &error))
        qCWarning(lcMember) << "cannot keep what was seen in" << fileName() << ":" << error;
}

const QString notifsKey = u"notifs/shown"_s;
const QString ticketsGroup = u"tickets"_s;
const QString updatedGroup = u"ticketTimes"_s;
const QString alertsKey = u"alerts/desktop"_s;

void writeTickets(QSettings &s, const QHash<qint64, UnreadMemory::Ticket> &tickets)
{
    // Both groups are emptied first, because setValue alone would leave behind the tickets that
    // are no longer in the hash.
    s.remove(ticketsGroup);
    s.remove(updatedGroup);
    for (auto it = tickets.begin(); it != tickets.end(); ++it) {
        const QString id = QString::number(it.key());
        s.setValue(ticketsGroup + u'/' + id, it->status);
        s.setValue(updatedGroup + u'/' + id, it->updated);
    }
}

// Each ticket's value under the group, by id.
QHash<qint64, QVariant> byTicket(const QVariantHash &values, const QString &group)
{
    const QString prefix = group + u'/';
    QHash<qint64, QVariant> out;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        // toLongLong gives 0 for text that is no number, so a key such as "tickets/abc" is dropped
        // along with ids below 1.
        if (const qint64 n = QStringView(it.key()).sliced(prefix.size()).toLongLong(); n > 0)
            out.insert(n, it.value());
    }
    return out;
}
} // namespace

int UnreadMemory::addCount(int total, qint64 more)
{
    // A negative addition counts as 0, and 999,999 plus 5 gives 1,000,000.
    return int(std::clamp<qint64>(qint64(total) + std::max<qint64>(more, 0), 0, maxCount));
}

QStringList UnreadMemory::shownNotifs()
{
    return settings().value(notifsKey).toStringList();
}

void UnreadMemory::setShownNotifs(const QStringList &keys)
{
    QStringList kept;
    for (const QString &key : keys) {
        if (kept.size() == maxNotifs)
            break;
        // A key that is too long takes no place: of 301 keys with one of 101 characters, the other
        // 300 are kept.
        if (key.size() <= maxKey)
            kept.append(key);
    }
    change([&](QSettings &s) { s.setValue(notifsKey, kept); });
}

QHash<qint64, UnreadMemory::Ticket> UnreadMemory::tickets()
{
    const QVariantHash values = settings();
    const QHash<qint64, QVariant> updated = byTicket(values, updatedGroup);
    QHash<qint64, Ticket> tickets;
    const QHash<qint64, QVariant> statuses = byTicket(values, ticketsGroup);
    // The statuses lead: a ticket with a time alone is left out, and one with a status alone gets
    // time 0, which keepTickets takes as unknown.
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
        tickets.insert(it.key(), {it->toString(), updated.value(it.key()).toLongLong()});
    return tickets;
}

void UnreadMemory::setTicketStatus(qint64 id, const QString &status)
{
    if (id < 1)
        return;
    change([&](QSettings &s) { s.setValue(ticketsGroup + u'/' + QString::number(id), status.left(maxStatus)); });
}

void UnreadMemory::setTicketUpdated(qint64 id, qint64 updated)
{
    const QVariant known = byTicket(settings(), updatedGroup).value(id);
    // An unchanged time is not written again. isValid tells a ticket without a stored time from
    // one stored as 0.
    if (id < 1 || (known.isValid() && known.toLongLong() == updated))
        return;
    change([&](QSettings &s) { s.setValue(updatedGroup + u'/' + QString::number(id), updated); });
}

QHash<qint64, UnreadMemory::Ticket> UnreadMemory::keepTickets(const QHash<qint64, Ticket> &listed)
{
    const QHash<qint64, Ticket> known = tickets();
    QHash<qint64, Ticket> kept;
    for (auto it = listed.begin(); it != listed.end() && kept.size() < maxTickets; ++it) {
        const auto seen = known.find(it.key());
        // Seen values win over listed ones: a ticket seen at 850 and now listed at 900 keeps 850,
        // so the caller can still tell that it changed.
        if (seen == known.end())
            kept.insert(it.key(), {it->status.left(maxStatus), it->updated});
        else // a profile of before the times were kept has the status alone: the time listed is the one seen
            kept.insert(it.key(), {seen->status, seen->updated ? seen->updated : it->updated});
    }
    if (kept != known)
        change([&](QSettings &s) { writeTickets(s, kept); });
    return kept;
}

bool UnreadMemory::desktopAlerts()
{
    return settings().value(alertsKey, true).toBool();
}

void UnreadMemory::setDesktopAlerts(bool on)
{
    change([&](QSettings &s) { s.setValue(alertsKey, on); });
}

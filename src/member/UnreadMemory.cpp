// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnreadMemory.h"

#include "MemberLog.h"
#include "Profile.h"

#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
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
    if (!Profile::changeSettings(fileName(), UnreadMemory::maxBytes, edit, &error))
        qCWarning(lcMember) << "cannot keep what was seen in" << fileName() << ":" << error;
}

const QString notifsKey = u"notifs/shown"_s;
const QString ticketsGroup = u"tickets"_s;
const QString alertsKey = u"alerts/desktop"_s;

void writeTickets(QSettings &s, const QHash<qint64, QString> &statuses)
{
    s.remove(ticketsGroup);
    s.beginGroup(ticketsGroup);
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
        s.setValue(QString::number(it.key()), it.value());
    s.endGroup();
}
} // namespace

int UnreadMemory::addCount(int total, qint64 more)
{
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
        if (key.size() <= maxKey)
            kept.append(key);
    }
    change([&](QSettings &s) { s.setValue(notifsKey, kept); });
}

QHash<qint64, QString> UnreadMemory::ticketStatuses()
{
    const QVariantHash values = settings();
    const QString prefix = ticketsGroup + u'/';
    QHash<qint64, QString> statuses;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        if (const qint64 n = QStringView(it.key()).sliced(prefix.size()).toLongLong(); n > 0)
            statuses.insert(n, it.value().toString());
    }
    return statuses;
}

void UnreadMemory::setTicketStatus(qint64 id, const QString &status)
{
    if (id < 1)
        return;
    change([&](QSettings &s) { s.setValue(ticketsGroup + u'/' + QString::number(id), status.left(maxStatus)); });
}

QHash<qint64, QString> UnreadMemory::keepTickets(const QHash<qint64, QString> &listed)
{
    const QHash<qint64, QString> known = ticketStatuses();
    QHash<qint64, QString> kept;
    for (auto it = listed.begin(); it != listed.end() && kept.size() < maxTickets; ++it)
        kept.insert(it.key(), known.value(it.key(), it.value().left(maxStatus)));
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

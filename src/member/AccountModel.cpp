// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountModel.h"

#include "Site.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

// Turns the member and the time of the last reading into the account page's French lines. The
// setters signal only a real change, and the lines are rebuilt from the stored values at each
// read, so nothing derived can go stale.
void AccountModel::setUser(const Member &user)
{
    if (user == m_user)
        return;
    m_user = user;
    Q_EMIT userChanged();
}

QString AccountModel::statusLine() const
{
    return status(m_user) + (m_user.staff ? u" · 🛡 Staff"_s : QString());
}

QString AccountModel::status(const Member &user)
{
    if (!user.vip)
        return u"Compte gratuit"_s;
    QString line = (user.vipPlus ? u"💎 VIP+"_s : u"👑 VIP"_s) + u" · " + user.vipLabel;
    // A permanent subscription, or one without a valid end date, shows no date.
    if (!user.vipPermanent && user.vipUntil.isValid())
        line += u" jusqu'au "
            + QLocale(QLocale::French, QLocale::France).toString(user.vipUntil.date(), QLocale::ShortFormat);
    return line;
}

void AccountModel::setRefreshedAt(qint64 at)
{
    if (at == m_refreshedAt)
        return;
    m_refreshedAt = at;
    Q_EMIT refreshedAtChanged();
}

QString AccountModel::refreshedLine() const
{
    // Zero is the starting value and means never read, so the line stays empty instead of showing
    // a time from 1970.
    if (m_refreshedAt <= 0)
        return {};
    return u"Statut actualisé à " + QDateTime::fromSecsSinceEpoch(m_refreshedAt).toLocalTime().toString(u"HH:mm:ss");
}

QString AccountModel::platformName()
{
#if defined(Q_OS_MACOS)
    return u"Mac"_s;
#elif defined(Q_OS_WIN)
    return u"Windows"_s;
#else
    return u"Linux"_s;
#endif
}

QString AccountModel::footer()
{
    return u"Velmora pour " + platformName() + u" · version " + Site::version();
}

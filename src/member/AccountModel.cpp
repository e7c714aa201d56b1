// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountModel.h"

#include <QLocale>

void AccountModel::setUser(const Member &user)
{
    if (user == m_user)
        return;
    m_user = user;
    Q_EMIT userChanged();
}

QString AccountModel::statusLine() const
{
    return status(m_user) + (m_user.staff ? u" · 🛡 Staff"_qs : QString());
}

QString AccountModel::status(const Member &user)
{
    if (!user.vip)
        return u"Compte gratuit"_qs;
    QString line = (user.vipPlus ? u"💎 VIP+"_qs : u"👑 VIP"_qs) + u" · " + user.vipLabel;
    if (!user.vipPermanent && user.vipUntil.isValid())
        line += u" jusqu'au " + QLocale(QLocale::French, QLocale::France).toString(user.vipUntil.date(), QLocale::ShortFormat);
    return line;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountModel.h"

#include <QLocale>

using namespace Qt::StringLiterals;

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
    if (!user.vipPermanent && user.vipUntil.isValid())
        line += u" jusqu'au "
            + QLocale(QLocale::French, QLocale::France).toString(user.vipUntil.date(), QLocale::ShortFormat);
    return line;
}

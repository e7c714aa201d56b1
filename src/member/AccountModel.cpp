// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountModel.h"

#include <QDateTime>
#include <QLocale>

void AccountModel::setUser(const QJsonValue &user)
{
    if (user == m_user.value())
        return;
    m_user = user;
    Q_EMIT userChanged();
}

QString AccountModel::statusLine() const
{
    return status(m_user) + (m_user[u"staff"].b() ? u" · 🛡 Staff"_qs : QString());
}

QString AccountModel::status(const J &user)
{
    const J vip = user[u"vip"];
    if (!vip[u"active"].b())
        return u"Compte gratuit"_qs;
    QString line = (user[u"vip_plus"].b() ? u"💎 VIP+"_qs : u"👑 VIP"_qs) + u" · " + vip[u"label"].s();
    const qint64 until = vip[u"until"].i();
    if (!vip[u"permanent"].b() && until > 0) {
        const QDate day = QDateTime::fromSecsSinceEpoch(until).date();
        line += u" jusqu'au " + QLocale(QLocale::French, QLocale::France).toString(day, QLocale::ShortFormat);
    }
    return line;
}

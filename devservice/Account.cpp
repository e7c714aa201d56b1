// SPDX-License-Identifier: GPL-3.0-or-later
#include "Account.h"

#include <QDateTime>
#include <QStringList>

namespace {
constexpr qint64 daysOfVip = 30;
} // namespace

QJsonObject Account::user() const
{
    const bool vip = m_kind == u"vip" || m_kind == u"vipplus" || m_kind == u"permanent";
    QJsonObject subscription{{u"active"_qs, vip}};
    if (vip) {
        const qint64 until = QDateTime::currentSecsSinceEpoch() + daysOfVip * 86400;
        subscription.insert(u"label"_qs, m_kind == u"permanent" ? u"À vie"_qs : u"Mensuel"_qs);
        subscription.insert(u"permanent"_qs, m_kind == u"permanent");
        subscription.insert(u"until"_qs, m_kind == u"permanent" ? 0 : until);
    }
    return {{u"id"_qs, 1},
            {u"pseudo"_qs, u"demo"_qs},
            {u"avatar"_qs, u"/avatars/demo.png"_qs},
            {u"staff"_qs, m_kind == u"staff"},
            {u"vip"_qs, subscription},
            {u"vip_plus"_qs, m_kind == u"vipplus"}};
}

bool Account::setKind(const QString &kind)
{
    static const QStringList kinds{u"free"_qs, u"vip"_qs, u"vipplus"_qs, u"permanent"_qs, u"staff"_qs};
    if (!kinds.contains(kind))
        return false;
    m_kind = kind;
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Account.h"

#include <QDateTime>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 daysOfVip = 30;
} // namespace

QJsonObject Account::user() const
{
    // A staff member has no VIP rights here, like a free one.
    const bool vip = m_kind == u"vip" || m_kind == u"vipplus" || m_kind == u"permanent";
    // Without VIP, "active" is the only key: the label and the end date are absent rather than
    // empty.
    QJsonObject subscription{{u"active"_s, vip}};
    if (vip) {
        // Counted from the moment of each call, so a monthly VIP always has 30 days left and never
        // runs out.
        const qint64 until = QDateTime::currentSecsSinceEpoch() + daysOfVip * 86400;
        subscription.insert(u"label"_s, m_kind == u"permanent" ? u"À vie"_s : u"Mensuel"_s);
        subscription.insert(u"permanent"_s, m_kind == u"permanent");
        // A permanent VIP has 0 in place of an end date.
        subscription.insert(u"until"_s, m_kind == u"permanent" ? 0 : until);
    }
    return {{u"id"_s, 1},
            {u"pseudo"_s, u"demo"_s},
            {u"avatar"_s, u"/avatars/demo.png"_s},
            {u"staff"_s, m_kind == u"staff"},
            {u"vip"_s, subscription},
            {u"vip_plus"_s, m_kind == u"vipplus"}};
}

bool Account::setKind(const QString &kind)
{
    // user() compares against these same names, so a new kind must be added in both places.
    static const QStringList kinds{u"free"_s, u"vip"_s, u"vipplus"_s, u"permanent"_s, u"staff"_s};
    if (!kinds.contains(kind))
        return false;
    m_kind = kind;
    return true;
}

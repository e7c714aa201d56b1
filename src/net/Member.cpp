// SPDX-License-Identifier: GPL-3.0-or-later
#include "Member.h"

Member Member::from(const J &user)
{
    // Without a `vip` object this is absent, and the keys read from it give false, "" or 0.
    const J vip = user[u"vip"];
    // Seconds since 1970; 0 or less leaves vipUntil invalid.
    const qint64 until = vip[u"until"].i();
    return {
        .pseudo = user[u"pseudo"].s(),
        .avatar = user[u"avatar"].s(),
        .staff = user[u"staff"].b(),
        .vip = vip[u"active"].b(),
        .vipPlus = user[u"vip_plus"].b(),
        .vipLabel = vip[u"label"].s(),
        .vipPermanent = vip[u"permanent"].b(),
        .vipUntil = until > 0 ? QDateTime::fromSecsSinceEpoch(until) : QDateTime(),
    };
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"

#include <QDateTime>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// The signed-in member as screens read it (`AppState.user`): read once from the `user` object of
// the service's answer, every missing key empty, false or 0.
class Member
{
    Q_GADGET
    QML_VALUE_TYPE(member)
    Q_PROPERTY(QString pseudo MEMBER pseudo)
    Q_PROPERTY(QString avatar MEMBER avatar)
    Q_PROPERTY(bool staff MEMBER staff)
    Q_PROPERTY(bool vip MEMBER vip)
    Q_PROPERTY(bool vipPlus MEMBER vipPlus)
    Q_PROPERTY(QString vipLabel MEMBER vipLabel)
    Q_PROPERTY(bool vipPermanent MEMBER vipPermanent)
    Q_PROPERTY(QDateTime vipUntil MEMBER vipUntil)

public:
    QString pseudo;       // the member's name
    QString avatar;       // the address of the member's picture
    bool staff = false;   // a staff member
    bool vip = false;     // the subscription is active
    bool vipPlus = false; // the subscription is the higher tier
    QString vipLabel;     // the subscription's name
    bool vipPermanent = false;
    QDateTime vipUntil; // invalid when the service gives no end

    static Member from(const J &user);
    bool operator==(const Member &) const = default;
};

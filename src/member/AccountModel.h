// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Member.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The account page's reading of the signed-in member: name, portrait, subscription line. The page
// hands it the member as the program knows them.
class AccountModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Member user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString pseudo READ pseudo NOTIFY userChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY userChanged)
    Q_PROPERTY(QString status READ statusLine NOTIFY userChanged)
    Q_PROPERTY(bool free READ free NOTIFY userChanged)
public:
    using QObject::QObject;

    Member user() const { return m_user; }
    void setUser(const Member &user);
    QString pseudo() const { return m_user.pseudo; }
    QString avatar() const { return m_user.avatar; }
    bool free() const { return !m_user.vip; }
    // The subscription, then " · 🛡 Staff" for the staff.
    QString statusLine() const;

    // "Compte gratuit", or the tier and label, with the end date of a subscription that ends.
    static QString status(const Member &user);

Q_SIGNALS:
    void userChanged();

private:
    Member m_user;
};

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
    // When the member was last read (seconds since 1970), and the line that says so.
    Q_PROPERTY(qint64 refreshedAt READ refreshedAt WRITE setRefreshedAt NOTIFY refreshedAtChanged)
    Q_PROPERTY(QString refreshed READ refreshedLine NOTIFY refreshedAtChanged)
    // "Velmora pour Linux · version 1.0.0": the platform the program runs on.
    Q_PROPERTY(QString footer READ footer CONSTANT)
public:
    using QObject::QObject;

    Member user() const { return m_user; }
    void setUser(const Member &user);
    QString pseudo() const { return m_user.pseudo; }
    QString avatar() const { return m_user.avatar; }
    bool free() const { return !m_user.vip; }
    // The subscription, then " · 🛡 Staff" for the staff.
    QString statusLine() const;

    qint64 refreshedAt() const { return m_refreshedAt; }
    void setRefreshedAt(qint64 at);
    QString refreshedLine() const;
    static QString footer();
    // The platform's name as members know it: "Linux", "Mac", "Windows".
    static QString platformName();

    // "Compte gratuit", or the tier and label, with the end date of a subscription that ends.
    static QString status(const Member &user);

Q_SIGNALS:
    void userChanged();
    void refreshedAtChanged();

private:
    Member m_user;
    qint64 m_refreshedAt = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>

using namespace Qt::StringLiterals;

// The demo member as "/api/v1/me.php" describes them, in one of the kinds of account the program
// must show: "free", "vip", "vipplus" (the higher tier), "permanent" (a VIP that never ends) or
// "staff" (a free staff member).
class Account
{
public:
    QJsonObject user() const;
    // False, and nothing changed, for an unknown kind.
    bool setKind(const QString &kind);
    void reset() { m_kind = u"free"_s; }

private:
    QString m_kind = u"free"_s;
};

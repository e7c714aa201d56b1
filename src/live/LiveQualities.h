// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"
#include "Rows.h"

#include <QList>
#include <QObject>
#include <QString>

using namespace Qt::StringLiterals;

// The qualities the live stream is offered in and the member's choice among them: the HD and eco
// addresses of the play under way (taken when it begins, renewed when the stream is refreshed), the
// newest state's 720p one, and "Auto", the master playlist, once there are two to choose from.
class LiveQualities : public QObject
{
    Q_OBJECT
public:
    struct Quality
    {
        QString label;
        QString url;
        bool operator==(const Quality &) const = default;
    };

    explicit LiveQualities(QObject *parent = nullptr);

    QList<Quality> list() const;
    Rows *rows() const { return m_rows; } // label, url
    QString chosen() const { return m_chosen; }
    // The chosen quality's address; the first one offered when it is not (the HD one when none is).
    QString selected() const;

    // A new state: its stream's 720p address and nonce count from now on.
    void setStream(const J &stream);
    // A play begins on the state's HD and eco addresses.
    void takeAddresses();
    // The stream was refreshed: its new addresses, where it gives them.
    void renew(const J &refreshed);
    void choose(const QString &label);

Q_SIGNALS:
    void changed(); // the list or the choice

private:
    void show();

    J m_stream;
    QString m_hd;
    QString m_eco;
    QString m_chosen = u"Auto"_s;
    Rows *m_rows;
};

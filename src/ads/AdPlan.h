// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"

#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// What the service says of the ads of its breaks (the "ads" object of a live or replay answer), as an
// ad break reads it: the ad tags tried in order for every ad, the service's own skip delay, and the
// text of the break's VIP button.
class AdPlan
{
    Q_GADGET
    QML_VALUE_TYPE(adPlan)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(int skipSec MEMBER skipSec)
    Q_PROPERTY(QString pitch MEMBER pitch)

public:
    QStringList tags; // ad tag addresses; one that reads empty later yields no ad
    int skipSec = 0;  // seconds before the skip button works, whatever the ad says; 0: the ad's own
    QString pitch;    // empty: the break's default text

    static AdPlan from(const J &ads);
    bool operator==(const AdPlan &) const = default;
};

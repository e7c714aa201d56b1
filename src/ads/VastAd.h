// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// One playable video ad read from a VAST chain: the chosen MP4 file and every address to report
// to, gathered from all the documents of the chain (wrappers first, then the inline ad).
class VastAd
{
    Q_GADGET
    QML_VALUE_TYPE(vastAd)
    Q_PROPERTY(QString mediaUrl MEMBER mediaUrl)
    Q_PROPERTY(double duration MEMBER duration)
    Q_PROPERTY(QVariant skipOffset READ skipOffsetOrNull)
    Q_PROPERTY(QString clickThrough MEMBER clickThrough)
    Q_PROPERTY(QStringList impressions MEMBER impressions)
    Q_PROPERTY(QStringList errors MEMBER errors)
    Q_PROPERTY(QStringList clickTracking MEMBER clickTracking)
    Q_PROPERTY(QVariantMap tracking READ trackingMap)

public:
    QString mediaUrl;                 // empty: nothing playable
    double duration = 30.0;           // seconds
    std::optional<double> skipOffset; // seconds; absent: the ad cannot be skipped
    QString clickThrough;             // landing page
    QStringList impressions;
    QStringList errors;
    QStringList clickTracking;
    QMap<QString, QStringList> tracking; // event name, as written in the document -> addresses

    // {"mediaUrl", "duration", "skipOffset" (null when absent), "clickThrough", "impressions",
    // "errors", "clickTracking", "tracking": {event: [addresses]}}
    QJsonObject toJson() const;

private:
    QVariant skipOffsetOrNull() const;
    QVariantMap trackingMap() const;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "VastAd.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

// Exports an ad's plain values as JSON and as the QVariant forms that the QML properties read;
// nothing here changes the ad.
QJsonObject VastAd::toJson() const
{
    QJsonObject events;
    for (auto it = tracking.cbegin(); it != tracking.cend(); ++it)
        events.insert(it.key(), QJsonArray::fromStringList(it.value()));
    // A missing skip offset is written as JSON null, so the key stays present and differs from 0.
    return {{u"mediaUrl"_s, mediaUrl},
            {u"duration"_s, duration},
            {u"skipOffset"_s, skipOffset ? QJsonValue(*skipOffset) : QJsonValue()},
            {u"clickThrough"_s, clickThrough},
            {u"impressions"_s, QJsonArray::fromStringList(impressions)},
            {u"errors"_s, QJsonArray::fromStringList(errors)},
            {u"clickTracking"_s, QJsonArray::fromStringList(clickTracking)},
            {u"tracking"_s, events}};
}

QVariant VastAd::skipOffsetOrNull() const
{
    // The invalid QVariant reaches QML as undefined, not 0.
    return skipOffset ? QVariant(*skipOffset) : QVariant();
}

QVariantMap VastAd::trackingMap() const
{
    QVariantMap events;
    for (auto it = tracking.cbegin(); it != tracking.cend(); ++it)
        events.insert(it.key(), it.value());
    return events;
}

#include "VastAd.h"

#include <QJsonArray>

QJsonObject VastAd::toJson() const
{
    QJsonObject events;
    for (auto it = tracking.cbegin(); it != tracking.cend(); ++it)
        events.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return {{QStringLiteral("mediaUrl"), mediaUrl},
            {QStringLiteral("duration"), duration},
            {QStringLiteral("skipOffset"), skipOffset ? QJsonValue(*skipOffset) : QJsonValue()},
            {QStringLiteral("clickThrough"), clickThrough},
            {QStringLiteral("impressions"), QJsonArray::fromStringList(impressions)},
            {QStringLiteral("errors"), QJsonArray::fromStringList(errors)},
            {QStringLiteral("clickTracking"), QJsonArray::fromStringList(clickTracking)},
            {QStringLiteral("tracking"), events}};
}

QVariant VastAd::skipOffsetOrNull() const
{
    return skipOffset ? QVariant(*skipOffset) : QVariant();
}

QVariantMap VastAd::trackingMap() const
{
    QVariantMap events;
    for (auto it = tracking.cbegin(); it != tracking.cend(); ++it)
        events.insert(it.key(), it.value());
    return events;
}

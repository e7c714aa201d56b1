#pragma once

#include "J.h"

#include <QJsonValue>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// What the live screen writes, from the live state and the model.
class LiveTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The channel buttons: [{key, title}] when there are two or more channels, else none.
    Q_INVOKABLE static QVariantList channels(const QJsonValue &st);
    // The antenna buttons: [{id, title}] when the programme has two antennas, else none.
    Q_INVOKABLE static QVariantList antennas(const QJsonValue &st);
    // The information screen: {title, text, buttons: [{text, action}]}, the actions being
    // "reload", "vip", "pass", "replays" and "phone".
    Q_INVOKABLE static QVariantMap infoScreen(const QJsonValue &st, const QString &error);
    Q_INVOKABLE static QString titleLine(const QJsonValue &st);
    Q_INVOKABLE static QString statusLine(const QJsonValue &st);
    // Empty when the free-minute quota does not apply.
    Q_INVOKABLE static QString freeMinutesLine(const QJsonValue &st, qint64 remaining);
    // Empty without a state or for a premium member.
    Q_INVOKABLE static QString freeVersionLine(const QJsonValue &st);
};

#pragma once

#include "J.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// J's lenient readings for QML screens: J.s(st.program?.title), J.b(st.premium), J.i(st.position).
// A missing value reads as "", false or 0, whatever kind the service sent.
class JReader : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(J)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString s(const QVariant &value) { return of(value).s(); }
    Q_INVOKABLE static double d(const QVariant &value) { return of(value).d(); }
    Q_INVOKABLE static bool b(const QVariant &value) { return of(value).b(); }
    Q_INVOKABLE static qint64 i(const QVariant &value) { return of(value).i(); }
    // The elements of an array; an empty list for anything else.
    Q_INVOKABLE static QVariantList arr(const QVariant &value);

private:
    static J of(const QVariant &value) { return J(QJsonValue::fromVariant(value)); }
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

// One value of a service answer, read through lenient accessors that never fail: a missing key,
// a null, a value of the wrong kind or an unparsable text reads as "", 0, false or an empty list.
class J
{
public:
    J() = default;
    // JSON null becomes absent; anything else is kept as it is.
    J(const QJsonValue &value); // NOLINT(google-explicit-constructor): answers convert freely

    // The value of a JSON object or array body; anything else (empty, not JSON, a bare scalar) is absent.
    static J parse(const QByteArray &body);

    bool absent() const { return m_v.isUndefined(); }
    const QJsonValue &value() const { return m_v; }

    J operator[](QStringView key) const;
    J operator[](const QString &key) const { return (*this)[QStringView(key)]; }
    J operator[](const char16_t *key) const { return (*this)[QStringView(key)]; }

    QString s() const;
    double d() const;
    bool b() const;
    QList<J> arr() const;

    // The integer reading of d(), truncated toward zero. NaN reads 0; infinities and values beyond
    // the 64-bit range saturate to the nearest bound.
    qint64 i() const;

    // Compact JSON text of the value; "null" when absent.
    QByteArray json() const;

private:
    QJsonValue m_v{QJsonValue::Undefined};
};
Q_DECLARE_METATYPE(J)

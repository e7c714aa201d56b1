// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

#include <utility>

// One whole HTTP answer: any status, any headers (several Set-Cookie included), a body.
struct Reply
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers; // Content-Length is added when sent
    QByteArray body;

    // The value must be an object or an array.
    static Reply json(const QJsonValue &value, int status = 200);
    static Reply html(const QString &html, int status = 200);
    static Reply bytes(const QByteArray &body, const QByteArray &contentType, int status = 200);
    // The service's refusal: {"ok":false,"error":code}, with a French message when given.
    static Reply error(int status, const QString &code, const QString &message = {});
    // The service's acceptance: {"ok":true} and these fields.
    static Reply ok(QJsonObject fields = {});
    // A test control's answer to a body that is not a JSON object.
    static Reply badControl();

    Reply &withHeader(const QByteArray &name, const QByteArray &value);

    // The bytes on the wire, status line to body.
    QByteArray toHttp() const;
};
Q_DECLARE_METATYPE(Reply)

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

class QHttpServerRequest;

// One request as the service received it, kept whole so that tests can assert what was sent.
struct RecordedRequest
{
    QString method;                                   // "GET", "POST"...
    QString path;                                     // without the query
    QString query;                                    // as received, still percent-encoded, without "?"
    QList<std::pair<QByteArray, QByteArray>> headers; // names as received
    QByteArray body;

    static RecordedRequest from(const QHttpServerRequest &request);

    // Case-insensitive; empty when absent.
    QByteArray header(QByteArrayView name) const;
    QByteArray cookie(QByteArrayView name) const;
    // The value of a field of a URL-encoded form body (percent-decoded, "+" read as a space);
    // empty when absent or when the body is not a form.
    QString formField(QStringView name) const;

    QJsonObject toJson() const;
};

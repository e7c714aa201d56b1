// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordedRequest.h"

#include <QHttpServerRequest>
#include <QMetaEnum>

using namespace Qt::StringLiterals;

namespace {
// Copies a Qt HTTP request into a plain value, then looks up headers, cookies and form fields in
// that copy. cookie() and formField() both rely on header(), and the three lookups return the
// first match.
QString methodName(QHttpServerRequest::Method method)
{
    // valueToKey() returns null for a value without an enumerator, hence the fallback, which comes
    // out as "UNKNOWN".
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    return QString::fromLatin1(key ? key : "Unknown").toUpper();
}

QString formDecoded(QByteArray text)
{
    // "+" must become a space before percent-decoding: "a%2Bb+c" gives "a+b c", while the other
    // order would lose the real plus.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.replace('+', ' ')));
}
} // namespace

RecordedRequest RecordedRequest::from(const QHttpServerRequest &request)
{
    const QUrl url = request.url();
    return RecordedRequest{methodName(request.method()), url.path(), url.query(QUrl::FullyEncoded), request.headers(),
                           request.body()};
}

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray RecordedRequest::cookie(QByteArrayView name) const
{
    for (const QByteArray &pair : header("Cookie").split(';')) {
        const QByteArray trimmed = pair.trimmed();
        const qsizetype eq = trimmed.indexOf('=');
        // Only the first "=" separates, so a cookie's value may itself contain "=".
        if (eq > 0 && trimmed.first(eq) == name)
            return trimmed.sliced(eq + 1);
    }
    return {};
}

QString RecordedRequest::formField(QStringView name) const
{
    if (!header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        return {};
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq >= 0 && formDecoded(pair.first(eq)) == name)
            return formDecoded(pair.sliced(eq + 1));
    }
    return {};
}

QJsonObject RecordedRequest::toJson() const
{
    QJsonObject named;
    // insert() replaces an equal key, so a header repeated with the same spelling keeps its last
    // value here, whereas header() returns the first.
    for (const auto &[key, value] : headers)
        named.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    return {{u"method"_s, method},
            {u"path"_s, path},
            {u"query"_s, query},
            {u"headers"_s, named},
            {u"body"_s, QString::fromUtf8(body)}};
}

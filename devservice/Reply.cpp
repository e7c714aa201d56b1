// SPDX-License-Identifier: GPL-3.0-or-later
#include "Reply.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {
// Builds the HTTP answers of the service and turns them into wire bytes. The JSON and HTML makers
// end in bytes, which sets the Content-Type, while error and ok add their envelope before going
// through json. withHeader extends an answer afterwards, and toHttp writes it out last, looking up
// the phrase here and measuring the body.
QByteArray reasonPhrase(int status)
{
    static const QHash<int, QByteArray> phrases{
        {200, "OK"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    // A status line may carry any phrase; clients read only the code.
    return phrases.value(status, "Status");
}
} // namespace

Reply Reply::json(const QJsonValue &value, int status)
{
    // A value that is neither array nor object, such as a number or null, turns into an empty
    // object and goes out as {}.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return bytes(document.toJson(QJsonDocument::Compact), "application/json; charset=utf-8", status);
}

Reply Reply::html(const QString &html, int status)
{
    return bytes(html.toUtf8(), "text/html; charset=utf-8", status);
}

Reply Reply::bytes(const QByteArray &body, const QByteArray &contentType, int status)
{
    return Reply{status, {{"Content-Type", contentType}}, body};
}

Reply Reply::error(int status, const QString &code, const QString &message)
{
    QJsonObject answer{{u"ok"_s, false}, {u"error"_s, code}};
    if (!message.isEmpty())
        answer.insert(u"message"_s, message);
    return json(answer, status);
}

Reply Reply::ok(QJsonObject fields)
{
    // Inserted last, so it replaces an "ok" among the caller's fields.
    fields.insert(u"ok"_s, true);
    return json(fields);
}

Reply Reply::badControl()
{
    return error(400, u"bad_json"_s, u"give a JSON object"_s);
}

Reply &Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appends without replacing, so calling twice with Set-Cookie sends two such headers.
    headers.append({name, value});
    return *this;
}

QByteArray Reply::toHttp() const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    // The length is taken from the body as it stands now, so headers must not carry a
    // Content-Length of their own.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return out + body;
}

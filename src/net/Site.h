// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Answer.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class CookieJar;
class QNetworkAccessManager;

// True when the text holds a C0 control character or DEL, which no header value may carry.
bool hasControlCharacters(QStringView text);

// The only door to the web service: its address, the identity the program shows it, the three
// ways of calling it, and the member's cookies. Every call runs on the main thread without
// blocking it; a token from the caller's Tasks aborts the call when the caller stops.
class Site
{
public:
    using Fields = QList<std::pair<QString, QString>>;

    // The service origin: the build setting, else VELMORA_ORIGIN, else setOrigin (highest).
    static QString origin();
    static QString host();
    // The service's domain: the host's below its public suffix ("velmora.fr" for "www.velmora.fr").
    static QString domain();
    // Takes an http or https origin without path; false (and nothing changed) otherwise.
    static bool setOrigin(const QString &origin);

    static const QString &version();
    static const QString &appId();
    static const QString &userAgent();

    // The one HTTP client, made on first use, with the cookie jar of the profile folder.
    static QNetworkAccessManager &session();
    static CookieJar &jar();

    static QCoro::Task<Answer> api(QString path, std::optional<QByteArray> body = std::nullopt, QString type = {},
                                   QString referer = {}, Tasks::Token token = {});
    static QCoro::Task<Answer> form(QString path, Fields fields, Tasks::Token token = {});
    // Regular files only, each of at most maxPhotoBytes: the screens allow no more.
    static QCoro::Task<Answer> upload(QString path, QStringList photos, Fields fields, Tasks::Token token = {});
    static constexpr qint64 maxPhotoBytes = 5 * 1024 * 1024;
    // The bound of a whole call, redirects included, for every download beside the service's own too.
    static constexpr qint64 deadlineMs = 60'000;

    static QString abs(const QString &link);
    static QList<QNetworkCookie> cookies();
    // Deletes the service's cookies; those of other sites stay.
    static void clearCookies();
    // A cookie of the service: one of its domain or of a subdomain (the service host among them),
    // by the cookie's domain, as browsers match it.
    static bool ownsCookie(const QNetworkCookie &cookie);
    // A host of the service's domain.
    static bool ownsHost(const QString &host);

    // The request bodies of form and upload, as sent.
    static QByteArray formBody(const Fields &fields);
    static QByteArray multipartBody(const QByteArray &boundary, const Fields &fields,
                                    const QList<std::pair<QString, QByteArray>> &photos);
};

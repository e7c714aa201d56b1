#include "Site.h"

#include "CookieJar.h"
#include "NetLog.h"
#include "PercentEncode.h"
#include "Profile.h"
#include "ReplyEnd.h"
#include "WebAddress.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int timeoutMs = 25'000;
const QString cancelled = QStringLiteral("cancelled");

struct Origin
{
    QString origin, host, domainWord;
};

std::optional<Origin> parseOrigin(const QString &text)
{
    const QUrl url(text.trimmed());
    const bool bare = (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery()
        && !url.hasFragment() && url.userInfo().isEmpty();
    if (!isWebAddress(url) || !bare)
        return std::nullopt;
    const QString host = url.host();
    const qsizetype lastDot = host.lastIndexOf(u'.');
    // A host without a dot is its own word: an empty word would match every cookie.
    const QString word = lastDot > 0 ? host.left(lastDot) : host;
    QString origin = url.adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded);
    return Origin{origin, host, word};
}

Origin &current()
{
    static Origin o = [] {
        if (auto env = parseOrigin(qEnvironmentVariable("VELMORA_ORIGIN")))
            return *env;
        return *parseOrigin(QStringLiteral(VELMORA_DEFAULT_ORIGIN));
    }();
    return o;
}

// The whole of each photo, read off the main thread; the first unreadable one stops the upload.
struct Photos
{
    QList<std::pair<QString, QByteArray>> files; // (file name, bytes)
    QString error;
};

Photos readPhotos(const QStringList &paths)
{
    Photos out;
    for (const QString &path : paths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = path + u": " + f.errorString();
            return out;
        }
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            out.error = path + u": " + f.errorString();
            return out;
        }
        out.files.append({QFileInfo(path).fileName(), std::move(bytes)});
    }
    return out;
}

// Quotes, carriage returns and line feeds would end the part header early; they are escaped as
// browsers do, every other byte stays raw.
QByteArray headerSafe(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    return bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
}

bool noAnswer(QNetworkReply::NetworkError e)
{
    // Network-layer errors and broken transfers; the other codes only restate the HTTP status.
    return (e > QNetworkReply::NoError && e <= QNetworkReply::UnknownNetworkError)
        || e == QNetworkReply::ProtocolFailure;
}

Answer answerOf(QNetworkReply *reply, const Tasks::Token &token)
{
    if (!token.live())
        return Answer::failed(cancelled);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    if (status == 0 || noAnswer(error)) {
        const QString why = error == QNetworkReply::OperationCanceledError ? QStringLiteral("timed out")
                                                                           : reply->errorString();
        qCDebug(lcNet) << "no answer for" << reply->url().path() << why;
        return Answer::failed(why);
    }
    const J json = J::parse(reply->readAll());
    qCDebug(lcNet) << reply->url().path() << status;
    const J ok = json[u"ok"];
    if (status <= 399 && (ok.absent() || ok.b()))
        return Answer::of(json);
    const J code = json[u"error"];
    return Answer::refused({code.absent() ? u"http_" + QString::number(status) : code.s(), status, json});
}

} // namespace

QString Site::origin()
{
    return current().origin;
}

QString Site::host()
{
    return current().host;
}

QString Site::domainWord()
{
    return current().domainWord;
}

bool Site::setOrigin(const QString &origin)
{
    auto parsed = parseOrigin(origin);
    if (parsed)
        current() = *parsed;
    return parsed.has_value();
}

const QString &Site::version()
{
    static const QString v = QStringLiteral(VELMORA_VERSION).isEmpty() ? QStringLiteral("1.0.0")
                                                                      : QStringLiteral(VELMORA_VERSION);
    return v;
}

const QString &Site::appId()
{
    static const QString id = u"mac-" + version();
    return id;
}

const QString &Site::userAgent()
{
    static const QString ua = u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                              u"(KHTML, like Gecko) Version/18.0 Safari/605.1.15 VelmoraApp/"
        + version();
    return ua;
}

QNetworkAccessManager &Site::session()
{
    static QNetworkAccessManager *nam = [] {
        auto *m = new QNetworkAccessManager(QCoreApplication::instance());
        m->setCookieJar(new CookieJar(Profile::file(QStringLiteral("cookies.txt"))));
        m->setTransferTimeout(timeoutMs);
        return m;
    }();
    return *nam;
}

CookieJar &Site::jar()
{
    return static_cast<CookieJar &>(*session().cookieJar());
}

QCoro::Task<Answer> Site::api(QString path, std::optional<QByteArray> body, QString type, QString referer,
                              Tasks::Token token)
{
    const QUrl url(origin() + path);
    // A path that does not begin with "/" could move the request to another host.
    if (!path.startsWith(u'/') || !url.isValid() || url.host() != host())
        co_return Answer::failed(QStringLiteral("invalid address"));
    if (!token.live())
        co_return Answer::failed(cancelled);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Plain-http servers may choke on the h2c upgrade.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, url.scheme() == u"https");
    request.setRawHeader("X-VL-App", appId().toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", userAgent().toUtf8());
    request.setRawHeader("Referer", (referer.isNull() ? origin() + u'/' : referer).toUtf8());
    if (!type.isNull())
        request.setRawHeader("Content-Type", type.toUtf8());

    QNetworkReply *reply = body ? session().post(request, *body) : session().get(request);
    co_await replyEnd(reply, token);
    co_return answerOf(reply, token);
}

QCoro::Task<Answer> Site::form(QString path, Fields fields, Tasks::Token token)
{
    co_return co_await api(std::move(path), formBody(fields),
                           QStringLiteral("application/x-www-form-urlencoded"), {}, std::move(token));
}

QCoro::Task<Answer> Site::upload(QString path, QStringList photos, Fields fields, Tasks::Token token)
{
    const Photos read = co_await QtConcurrent::run(readPhotos, photos);
    if (!read.error.isEmpty())
        co_return Answer::failed(read.error);
    const QByteArray boundary = "vl" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    co_return co_await api(std::move(path), multipartBody(boundary, fields, read.files),
                           QString::fromLatin1("multipart/form-data; boundary=" + boundary), {},
                           std::move(token));
}

QByteArray Site::formBody(const Fields &fields)
{
    QString text;
    for (const auto &[name, value] : fields) {
        if (!text.isEmpty())
            text += u'&';
        text += percentEncode(name) + u'=' + percentEncode(value);
    }
    return text.toUtf8();
}

QByteArray Site::multipartBody(const QByteArray &boundary, const Fields &fields,
                               const QList<std::pair<QString, QByteArray>> &photos)
{
    QByteArray out;
    for (const auto &[name, value] : fields)
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + headerSafe(name) + "\"\r\n\r\n"
            + value.toUtf8() + "\r\n";
    for (const auto &[fileName, bytes] : photos)
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"photos[]\"; filename=\""
            + headerSafe(fileName) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
    out += "--" + boundary + "--\r\n";
    return out;
}

QString Site::abs(const QString &link)
{
    if (link.isEmpty() || link.toLower().startsWith(u"http"))
        return link;
    return origin() + (link.startsWith(u'/') ? QString() : QStringLiteral("/")) + link;
}

QList<QNetworkCookie> Site::cookies()
{
    return jar().cookiesForUrl(QUrl(origin()));
}

void Site::clearCookies()
{
    const QString word = domainWord();
    for (const QNetworkCookie &c : jar().all()) {
        if (c.domain().contains(word))
            jar().deleteCookie(c);
    }
}

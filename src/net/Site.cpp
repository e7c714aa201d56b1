// SPDX-License-Identifier: GPL-3.0-or-later
#include "Site.h"

#include "Clock.h"
#include "CookieJar.h"
#include "NetLog.h"
#include "OnceBody.h"
#include "PercentEncode.h"
#include "Profile.h"
#include "ReplyEnd.h"
#include "ReplyLimits.h"
#include "WebAddress.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeoutMs = 25'000;      // without a byte
constexpr qint64 maxAnswer = 16 << 20; // no answer of the service comes near it
constexpr int maxRedirects = 20;
const QString cancelled = u"cancelled"_s;

struct Origin
{
    QString origin, host, domain;
};

// The host's own domain below its public suffix ("velmora.fr" for "www.velmora.fr"); an address
// or a one-label host is its own.
QString serviceDomain(const QString &host)
{
    if (!QHostAddress(host).isNull())
        return host;
    const QStringList labels = host.split(u'.');
    for (qsizetype n = 2; n < labels.size(); ++n) {
        const QString domain = labels.sliced(labels.size() - n).join(u'.');
        if (CookieJar::takesDomain(domain))
            return domain;
    }
    return host;
}

std::optional<Origin> parseOrigin(const QString &text)
{
    const QUrl url(text.trimmed());
    const bool bare = (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() && !url.hasFragment()
        && url.userInfo().isEmpty();
    if (!isWebAddress(url) || !bare)
        return std::nullopt;
    const QString host = url.host();
    QString origin = url.adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded);
    return Origin{origin, host, serviceDomain(host)};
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

// Only regular files: a pipe would never end and a device never stop. Reading stops one byte
// past the limit, whatever the file claims its size to be.
Photos readPhotos(const QStringList &paths)
{
    Photos out;
    for (const QString &path : paths) {
        QFile f(path);
        if (!QFileInfo(path).isFile()) {
            out.error = path + u": not a regular file";
            return out;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = path + u": " + f.errorString();
            return out;
        }
        QByteArray bytes = f.read(Site::maxPhotoBytes + 1);
        if (f.error() != QFileDevice::NoError) {
            out.error = path + u": " + f.errorString();
            return out;
        }
        if (bytes.size() > Site::maxPhotoBytes) {
            out.error = path + u": over " + QString::number(Site::maxPhotoBytes) + u" bytes";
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

// One request of a call: the first, or one reached through a redirect.
struct Hop
{
    QUrl url;
    std::optional<QByteArray> body; // absent: a GET
    QString type;
};

// No automatic redirect, which would carry the first hop's Cookie header to the next host; the
// cookie jar adds each hop's own cookies. A GET goes out as browsers send it, with no body; Qt sends
// it once more when its connection closes before any answer, as browsers do, which a GET bears. A
// post is never sent again by itself (see OnceBody).
QNetworkReply *send(const Hop &hop, const QString &referer)
{
    QNetworkRequest request(hop.url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Plain-http servers may choke on the h2c upgrade.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, hop.url.scheme() == u"https");
    request.setRawHeader("X-VL-App", Site::appId().toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", Site::userAgent().toUtf8());
    request.setRawHeader("Referer", (referer.isNull() ? Site::origin() + u'/' : referer).toUtf8());
    if (!hop.type.isNull())
        request.setRawHeader("Content-Type", hop.type.toUtf8());
    if (!hop.body)
        return Site::session().get(request);
    request.setHeader(QNetworkRequest::ContentLengthHeader, hop.body->size());
    auto *body = new OnceBody(*hop.body);
    QNetworkReply *reply = Site::session().post(request, body);
    body->setParent(reply);
    return reply;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The next hop of a redirect, as browsers take it: 307 and 308 repeat the request, the others
// fetch the new address. Absent with *why set when it may not be followed.
std::optional<Hop> redirected(const Hop &hop, const QNetworkReply *reply, int status, QString *why)
{
    const QUrl target = hop.url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    if (!isWebAddress(target) || (hop.url.scheme() == u"https" && target.scheme() != u"https")) {
        *why = u"redirect refused: "_s + target.scheme();
        return std::nullopt;
    }
    if (status == 307 || status == 308)
        return Hop{target, hop.body, hop.type};
    return Hop{target, std::nullopt, {}};
}

// True when Qt's error only restates an HTTP status of 400 or more (a 404 is ContentNotFound, a
// 400 ProtocolInvalidOperation); network-layer and proxy errors and a broken transfer do not.
bool restatesStatus(QNetworkReply::NetworkError e, int status)
{
    return status >= 400 && e >= QNetworkReply::ContentAccessDenied && e != QNetworkReply::ProtocolFailure;
}

// A body shorter than its Content-Length was cut short, whatever the reply says (a compressed
// one is counted before Qt inflates it: it is left to Qt).
bool cutShort(const QNetworkReply *reply, const QByteArray &body)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && !reply->hasRawHeader("Content-Encoding") && body.size() < length.toLongLong();
}

// Why the reply brought no whole answer; empty when it did.
QString failureOf(QNetworkReply *reply, int status, const QByteArray &body)
{
    if (QString why = ReplyLimits::breach(reply); !why.isEmpty())
        return why;
    const auto error = reply->error();
    // Qt readies a 307 or 308's body for sending again even when it follows no redirect.
    const bool bodyKept = error == QNetworkReply::ContentReSendError && (status == 307 || status == 308);
    if (status == 0 || (error != QNetworkReply::NoError && !bodyKept && !restatesStatus(error, status)))
        return error == QNetworkReply::OperationCanceledError ? u"timed out"_s : reply->errorString();
    if (cutShort(reply, body))
        return u"answer cut short"_s;
    return {};
}

Answer answerOf(QNetworkReply *reply, int status, const QByteArray &body)
{
    const J json = J::parse(body);
    qCDebug(lcNet) << reply->url().path() << status;
    const J ok = json[u"ok"];
    if (status <= 399 && (ok.absent() || ok.b()))
        return Answer::of(json);
    const J code = json[u"error"];
    return Answer::refused({code.absent() ? u"http_" + QString::number(status) : code.s(), status, json});
}

} // namespace

bool hasControlCharacters(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString Site::origin()
{
    return current().origin;
}

QString Site::host()
{
    return current().host;
}

QString Site::domain()
{
    return current().domain;
}

bool Site::ownsHost(const QString &host)
{
    const QString name = host.toLower();
    const QString own = domain();
    return name == own || name.endsWith(u'.' + own);
}

bool Site::ownsCookie(const QNetworkCookie &cookie)
{
    const QString domain = cookie.domain();
    return ownsHost(domain.startsWith(u'.') ? domain.sliced(1) : domain);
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
    static const QString v = QStringLiteral(VELMORA_VERSION).isEmpty() ? u"1.0.0"_s : QStringLiteral(VELMORA_VERSION);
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
        m->setCookieJar(new CookieJar(Profile::file(u"cookies.txt"_s)));
        m->setTransferTimeout(timeoutMs);
        Profile::removeStale(Profile::cookieCopies);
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
        co_return Answer::failed(u"invalid address"_s);
    // A line break would end the header and begin another.
    if (hasControlCharacters(type) || hasControlCharacters(referer))
        co_return Answer::failed(u"header value with control characters"_s);
    // Every variable of the loop lives outside it: GCC 12 destroys a coroutine loop's locals twice.
    std::optional<Hop> hop = Hop{url, std::move(body), std::move(type)};
    const qint64 until = Clock::instance().monotonicMs() + deadlineMs;
    QNetworkReply *reply = nullptr;
    int status = 0;
    QByteArray answer;
    QString failure;
    for (int hops = 0; hops <= maxRedirects; ++hops) {
        if (!token.live())
            co_return Answer::failed(cancelled);
        reply = send(*hop, referer);
        ReplyLimits::apply(reply, until - Clock::instance().monotonicMs(), maxAnswer);
        co_await replyEnd(reply, token);
        if (!token.live())
            co_return Answer::failed(cancelled);
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer = reply->isOpen() ? reply->readAll() : QByteArray(); // closed when aborted
        failure = failureOf(reply, status, answer);
        if (failure.isEmpty() && isRedirect(status) && reply->hasRawHeader("Location"))
            hop = redirected(*hop, reply, status, &failure);
        else if (failure.isEmpty())
            co_return answerOf(reply, status, answer);
        if (!failure.isEmpty()) {
            qCDebug(lcNet) << "no answer for" << reply->url().path() << failure;
            co_return Answer::failed(failure);
        }
    }
    co_return Answer::failed(u"too many redirects"_s);
}

QCoro::Task<Answer> Site::form(QString path, Fields fields, Tasks::Token token)
{
    co_return co_await api(std::move(path), formBody(fields), u"application/x-www-form-urlencoded"_s, {},
                           std::move(token));
}

QCoro::Task<Answer> Site::upload(QString path, QStringList photos, Fields fields, Tasks::Token token)
{
    const Photos read = co_await QtConcurrent::run(readPhotos, photos);
    if (!read.error.isEmpty())
        co_return Answer::failed(read.error);
    const QByteArray boundary = "vl" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    co_return co_await api(std::move(path), multipartBody(boundary, fields, read.files),
                           QString::fromLatin1("multipart/form-data; boundary=" + boundary), {}, std::move(token));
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
    return origin() + (link.startsWith(u'/') ? QString() : u"/"_s) + link;
}

QList<QNetworkCookie> Site::cookies()
{
    return jar().cookiesForUrl(QUrl(origin()));
}

void Site::clearCookies()
{
    for (const QNetworkCookie &c : jar().all()) {
        if (ownsCookie(c))
            jar().deleteCookie(c);
    }
    Profile::removeStale(Profile::cookieCopies);
}

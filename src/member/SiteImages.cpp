// SPDX-License-Identifier: GPL-3.0-or-later
#include "SiteImages.h"

#include "CookieJar.h"
#include "MemberLog.h"
#include "Site.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {
constexpr qint64 maxImageBytes = 8 << 20; // a ticket's photo is at most 5 MB
constexpr int maxDecodedMegabytes = 64;   // 4096×4096 in 32 bits: past it an image is not decoded
constexpr int idleMs = 25'000;            // without a byte

// An image's answer is cut past its bound or its deadline, as the service's calls are. The
// engine reads it once it has ended: a byte more than allowed waiting in it is enough to know.
void bound(QNetworkReply *reply)
{
    reply->setReadBufferSize(maxImageBytes + 1);
    const auto check = [reply] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (reply->isRunning() && (announced > maxImageBytes || reply->bytesAvailable() > maxImageBytes)) {
            qCInfo(lcMember) << "image over" << maxImageBytes << "bytes not loaded";
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
    QTimer::singleShot(Site::deadlineMs, reply, [reply] {
        if (reply->isRunning()) {
            qCInfo(lcMember) << "image not loaded in time";
            reply->abort();
        }
    });
}

// The cookies of the service's images, read on the engine's loading thread.
class ImageCookies : public QNetworkCookieJar
{
public:
    ImageCookies(const SiteImages *images, QObject *parent) : QNetworkCookieJar(parent), m_images(images) { }

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override
    {
        // Only the host is compared; an image from any other host is asked for without the
        // member's cookies.
        if (QUrl(Site::origin()).host() != url.host())
            return {};
        // A throwaway jar does the matching, so Qt's own rules on domain, path, expiry and secure
        // cookies apply. It is filled anew at each request, which lets a change of cookies count
        // from the next image on.
        QNetworkCookieJar view;
        const QList<QNetworkCookie> all = m_images->cookies();
        for (const QNetworkCookie &c : all)
            view.insertCookie(c);
        return view.cookiesForUrl(url);
    }
    // Images never change the member's cookies.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }

private:
    // Not owned: the SiteImages object must outlive every jar that points to it.
    const SiteImages *m_images;
};

class ImageAccess : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *data) override
    {
        QNetworkRequest request(original);
        if (request.url().host() == QUrl(Site::origin()).host()) {
            request.setRawHeader("X-VL-App", Site::appId().toUtf8());
            request.setRawHeader("User-Agent", Site::userAgent().toUtf8());
            request.setRawHeader("Referer", (Site::origin() + u'/').toUtf8());
        }
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, request.url().scheme() == u"https");
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        bound(reply);
        return reply;
    }
};
} // namespace

SiteImages::SiteImages(QObject *parent) : QObject(parent)
{
    // For every image the program decodes: its size is checked before any pixel is.
    QImageReader::setAllocationLimit(maxDecodedMegabytes);
    connect(&Site::jar(), &CookieJar::cookiesChanged, this, &SiteImages::refresh);
    refresh();
}

void SiteImages::refresh()
{
    // The program's jar is read before the lock is taken, so the loading threads wait for no more
    // than the assignment.
    const QList<QNetworkCookie> all = Site::jar().all();
    const QMutexLocker lock(&m_mutex);
    m_cookies = all;
}

QList<QNetworkCookie> SiteImages::cookies() const
{
    // The list is copied while the lock is held; a later refresh() replaces m_cookies and leaves
    // the caller's copy alone.
    const QMutexLocker lock(&m_mutex);
    return m_cookies;
}

QNetworkAccessManager *SiteImages::create(QObject *parent)
{
    auto *access = new ImageAccess(parent);
    access->setCookieJar(new ImageCookies(this, access));
    access->setTransferTimeout(idleMs);
    return access;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "SiteImages.h"

#include "CookieJar.h"
#include "Site.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QPointer>

namespace {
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
        // The identity headers go to the service's host alone; other hosts get the request without
        // them.
        if (request.url().host() == QUrl(Site::origin()).host()) {
            request.setRawHeader("X-VL-App", Site::appId().toUtf8());
            request.setRawHeader("User-Agent", Site::userAgent().toUtf8());
            request.setRawHeader("Referer", (Site::origin() + u'/').toUtf8());
        }
        // HTTP/2 is left to https; an image over plain http stays on HTTP/1.1.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, request.url().scheme() == u"https");
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};
} // namespace

SiteImages::SiteImages(QObject *parent) : QObject(parent)
{
    connect(&Site::jar(), &CookieJar::cookiesChanged, this, &SiteImages::refresh);
    // The signal tells only of later changes, so the copy is filled once by hand.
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

// The engine may call this from several threads at once, so it only builds new objects and changes
// nothing in this one.
QNetworkAccessManager *SiteImages::create(QObject *parent)
{
    auto *access = new ImageAccess(parent);
    access->setCookieJar(new ImageCookies(this, access));
    // A transfer that stalls for 25 seconds is aborted instead of waiting without end.
    access->setTransferTimeout(25'000);
    return access;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebBox.h"

#include "Answer.h"
#include "AppLog.h"
#include "AppState.h"
#include "CookieJar.h"
#include "Endpoints.h"
#include "Site.h"
#include "WebAddress.h"
#include "WebProfile.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

// Follows one web sheet from the first load to the close. start() seeds the cookies and emits
// navigate; the view then reports each address through at() and each outcome through loaded() or
// loadFailed(), which alter the failure text only through setFailure(). A refusal that may have a
// page of its own takes a detour: its sentence waits in m_probing between probe() and the view's
// probed(). close() stops pending work before it hands the cookies back.
WebBox::WebBox(QObject *parent) : QObject(parent)
{
}

void WebBox::setPage(WebPage *page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void WebBox::start()
{
    // Checked before prepare(), because install() makes the engine profile and there is no way
    // back once that has begun.
    if (const QString problem = WebProfile::problem(); !problem.isEmpty()) {
        qCWarning(lcApp) << "the web engine cannot start here: the sheet says so";
        setFailure(problem);
        return;
    }
    prepare();
}

QCoro::Task<> WebBox::prepare()
{
    // The token and the path are taken before the wait, since the sheet can close or change page
    // during it. A token no longer live ends the coroutine before it emits anything.
    const Tasks::Token token = m_tasks.token();
    const QString path = m_page ? m_page->path() : QString();
    co_await WebProfile::instance()->install(Site::cookies() + presetCookies(), QUrl(Site::origin()), token);
    if (!token.live())
        co_return;
    // A path that does not make an address leaves the sheet empty, still closable.
    const QUrl url(Site::origin() + path);
    if (url.isValid() && path.startsWith(u'/'))
        Q_EMIT navigate(url);
}

void WebBox::at(const QUrl &url)
{
    // An empty or inner address (a frame being made, a refused scheme) moves no address bar.
    if (!isWebAddress(url))
        return;
    // Both values are compared and stored before the one signal, so the address bar never shows a
    // new host with the old security state.
    const QString elsewhere = Site::ownsHost(url.host()) ? QString() : url.host();
    const bool secure = url.scheme() == u"https";
    if (elsewhere == m_elsewhere && secure == m_secure)
        return;
    m_elsewhere = elsewhere;
    m_secure = secure;
    Q_EMIT addressChanged();
}

void WebBox::loaded(const QUrl &url)
{
    // A load that succeeds cancels a probe still waiting: a late probed() finds no sentence and
    // changes nothing.
    m_probing.clear();
    setFailure({});
    if (m_page && m_page->closeOnAccount() && isEnd(url))
        Q_EMIT finished();
}

void WebBox::loadFailed(const QUrl &url, int domain, int code)
{
    // The engine itself stops the addresses it would hand to the desktop: it says so here.
    if (!allows(url, true))
        return;
    const auto errorDomain = QWebEngineLoadingInfo::ErrorDomain(domain);
    const QString text = failureText(errorDomain, code);
    if (text.isEmpty())
        return;
    if (showsItsPage(errorDomain, code)) {
        // Stored before the signal, because a view connected directly may call probed() while
        // probe() is still being emitted.
        m_probing = text;
        Q_EMIT probe();
        return;
    }
    qCInfo(lcApp) << "web page not shown: domain" << domain << "code" << code;
    setFailure(text);
}

void WebBox::probed(bool page)
{
    // The sentence is taken out as it is read, so a second answer to the same probe does nothing.
    const QString text = std::exchange(m_probing, {});
    if (text.isEmpty() || page)
        return;
    qCInfo(lcApp) << "web page not shown: a refusal that is not a page";
    setFailure(text);
}

bool WebBox::showsItsPage(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    // A 403 is probed, for instance, while a 404 or a 500 gets its sentence at once.
    return domain == QWebEngineLoadingInfo::HttpStatusCodeDomain
        && (code == 401 || code == 403 || code == 422 || code == 429);
}

QString WebBox::failureText(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    constexpr int replaced = -3; // Chromium's ERR_ABORTED: another navigation took over
    switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain:
        return {};
    case QWebEngineLoadingInfo::InternalErrorDomain:
        // The code counts only in this domain. The empty text makes loadFailed() return early,
        // leaving the failure to the navigation that took over.
        if (code == replaced)
            return {};
        break;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return u"Cette page n'est pas disponible pour le moment. Réessaie plus tard."_s;
    default:
        break;
    }
    // The network, an address or a certificate: the page got no answer, as a call without one.
    return Answer::failed(u"web page not loaded"_s).text();
}

void WebBox::setFailure(const QString &failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged();
}

bool WebBox::allows(const QUrl &url, bool mainFrame)
{
    const QString scheme = url.scheme();
    // QUrl keeps schemes in lower case, so "HTTPS:" in a link matches too.
    if (scheme == u"http" || scheme == u"https")
        return true;
    // A frame's own content (an empty frame, one the page wrote) stays inside the page.
    if (!mainFrame && (scheme == u"about" || scheme == u"blob" || scheme == u"data"))
        return true;
    refuseScheme(url);
    return false;
}

void WebBox::refuseScheme(const QUrl &url)
{
    // The scheme comes from the page, so it is cut before it enters the log and m_logged.
    // Addresses that share a scheme give the same line, hence one entry.
    logOnce(u"web sheet refused an address of the scheme \"%1\""_s.arg(url.scheme().left(32)));
}

void WebBox::openWindow(const QUrl &url, bool userInitiated)
{
    if (!userInitiated) {
        logOnce(u"web sheet refused a new window the member did not ask for"_s);
        return;
    }
    // Only web addresses leave the program: a page must not make it open files or other handlers.
    if (!isWebAddress(url)) {
        refuseScheme(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void WebBox::refused(const QString &what)
{
    logOnce(u"web sheet refused "_s + what.left(64));
}

void WebBox::logOnce(const QString &line)
{
    if (m_logged.contains(line))
        return;
    m_logged.insert(line);
    qCInfo(lcApp).noquote() << line;
}

void WebBox::close()
{
    // Stopped first, so that a prepare() still waiting for cookies does not navigate a closing
    // sheet. The cookies are copied before refresh(), which would otherwise ask about the member
    // with the session from before the sheet.
    m_tasks.stop();
    AppState *app = AppState::instance();
    app->closeWeb();
    takeCookies();
    app->refresh();
}

bool WebBox::isEnd(const QUrl &url)
{
    const QString path = url.path();
    // The account area matches by prefix, so the pages below it count as an end; the home
    // addresses must match exactly. A query plays no part, as path() leaves it out.
    return path.startsWith(Endpoints::accountArea) || path == Endpoints::home || path == Endpoints::homeIndex;
}

QList<QNetworkCookie> WebBox::presetCookies()
{
    QList<QNetworkCookie> out;
    // No expiry date is set, which makes these session cookies. prepare() puts them after the
    // program's own, so they are set last.
    for (const auto &[name, value] : {std::pair{"vl_consent", "essential"}, std::pair{"vl_app", "1"}}) {
        QNetworkCookie c(name, value);
        c.setDomain(Site::host());
        c.setPath(u"/"_s);
        c.setSecure(true);
        out.append(c);
    }
    return out;
}

QList<QNetworkCookie> WebBox::serviceCookies(const QList<QNetworkCookie> &cookies)
{
    QList<QNetworkCookie> out;
    std::copy_if(cookies.begin(), cookies.end(), std::back_inserter(out), &Site::ownsCookie);
    return out;
}

void WebBox::takeCookies()
{
    for (const QNetworkCookie &c : serviceCookies(WebProfile::instance()->cookies()))
        Site::jar().insertCookie(c);
}

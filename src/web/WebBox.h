// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tasks.h"
#include "WebPage.h"

#include <QCoroTask>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QtQml/qqmlregistration.h>

// What the web sheet's view does besides showing pages: it gives the view the member's cookies
// and two preset ones before the first load, ends a sign-in page when the site reaches the account
// area or the home page, sends new-window links the member asked for to the browser, and on
// closing copies the site's cookies back to the program and reloads the member. A page that cannot
// be shown (an HTTP error, no connection) becomes a French sentence in place of whatever body came
// with it, except the site's own HTML answer to a refusal that speaks to the member. The sheet is a browser that holds
// the member's session, so a page gets nothing more: no address but a web one, no window without a gesture, no device,
// clipboard or download.
class WebBox : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(WebPage *page READ page WRITE setPage NOTIFY pageChanged)
    // Why the latest page could not be shown; empty while it shows.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
    // The host of the page shown when it is not the service's, as an address bar says it; empty on
    // the service's pages.
    Q_PROPERTY(QString elsewhere READ elsewhere NOTIFY addressChanged)
    // Whether that page came over https.
    Q_PROPERTY(bool secure READ secure NOTIFY addressChanged)
public:
    explicit WebBox(QObject *parent = nullptr);

    WebPage *page() const { return m_page; }
    void setPage(WebPage *page);
    QString failure() const { return m_failure; }
    QString elsewhere() const { return m_elsewhere; }
    bool secure() const { return m_secure; }

    // Installs the cookies, then asks the view to load the page (navigate).
    Q_INVOKABLE void start();
    // The view shows this address now.
    Q_INVOKABLE void at(const QUrl &url);
    // A navigation of the view finished on this address.
    Q_INVOKABLE void loaded(const QUrl &url);
    // A navigation of the view to this address failed or was stopped (the loading information's
    // domain and code).
    Q_INVOKABLE void loadFailed(const QUrl &url, int domain, int code);
    // Whether the view may go to this address (in its page, or in a frame of it).
    Q_INVOKABLE bool allows(const QUrl &url, bool mainFrame);
    // Whether the page the site sent with a failed load is on screen (an HTML page), as the view
    // found when probe() asked.
    Q_INVOKABLE void probed(bool page);
    // A link or script asked for a new window; only a gesture of the member opens one.
    Q_INVOKABLE void openWindow(const QUrl &url, bool userInitiated);
    // A page asked for something the sheet never gives (a device, a download…).
    Q_INVOKABLE void refused(const QString &what);
    // Closes the sheet at once, then copies the cookies back and reloads the member.
    Q_INVOKABLE void close();

    // The account area or the home page: where signing in or up ends.
    static bool isEnd(const QUrl &url);
    // The sentence for a failed load; empty for a navigation that another one replaced.
    static QString failureText(QWebEngineLoadingInfo::ErrorDomain domain, int code);
    // A refusal whose page speaks to the member (a wrong password, too many tries): shown when
    // it is an HTML page.
    static bool showsItsPage(QWebEngineLoadingInfo::ErrorDomain domain, int code);
    static QList<QNetworkCookie> presetCookies();
    // The cookies of these that belong to the service (Site::ownsCookie).
    static QList<QNetworkCookie> serviceCookies(const QList<QNetworkCookie> &cookies);
    // Copies the service's cookies of the web store into the program's store.
    static void takeCookies();

Q_SIGNALS:
    void pageChanged();
    void failureChanged();
    void addressChanged();
    void navigate(const QUrl &url);
    // The view must say, through probed(), whether it shows an HTML page of the site.
    void probe();
    void finished();

private:
    QCoro::Task<> prepare();
    void setFailure(const QString &failure);
    void refuseScheme(const QUrl &url);
    // One line per kind of refusal and sheet: a page may ask again and again.
    void logOnce(const QString &line);

    QPointer<WebPage> m_page;
    QString m_failure;
    QString m_elsewhere;
    bool m_secure = true;
    QString m_probing; // the sentence for the refusal being probed, shown if it is not a page
    QSet<QString> m_logged;
    Tasks m_tasks{this};
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tasks.h"
#include "WebPage.h"

#include <QCoroTask>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QtQml/qqmlregistration.h>

// What the web sheet's view does besides showing pages: it gives the view the member's cookies
// and two preset ones before the first load, ends a sign-in page when the site reaches the account
// area or the home page, sends new-window links to the browser, and on closing copies the site's
// cookies back to the program and reloads the member. A page that cannot be shown (an HTTP error,
// no connection) becomes a French sentence in place of whatever body came with it.
class WebBox : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(WebPage *page READ page WRITE setPage NOTIFY pageChanged)
    // Why the latest page could not be shown; empty while it shows.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
public:
    explicit WebBox(QObject *parent = nullptr);

    WebPage *page() const { return m_page; }
    void setPage(WebPage *page);
    QString failure() const { return m_failure; }

    // Installs the cookies, then asks the view to load the page (navigate).
    Q_INVOKABLE void start();
    // A navigation of the view finished on this address.
    Q_INVOKABLE void loaded(const QUrl &url);
    // A navigation of the view failed (the loading information's domain and code).
    Q_INVOKABLE void loadFailed(int domain, int code);
    // A link or script asked for a new window.
    Q_INVOKABLE void openExternally(const QUrl &url) const;
    // Closes the sheet at once, then copies the cookies back and reloads the member.
    Q_INVOKABLE void close();

    // The account area or the home page: where signing in or up ends.
    static bool isEnd(const QUrl &url);
    // The sentence for a failed load; empty for a navigation that another one replaced.
    static QString failureText(QWebEngineLoadingInfo::ErrorDomain domain, int code);
    static QList<QNetworkCookie> presetCookies();
    // The cookies of these that belong to the service (their domain holds its word).
    static QList<QNetworkCookie> serviceCookies(const QList<QNetworkCookie> &cookies);
    // Copies the service's cookies of the web store into the program's store.
    static void takeCookies();

Q_SIGNALS:
    void pageChanged();
    void failureChanged();
    void navigate(const QUrl &url);
    void finished();

private:
    QCoro::Task<> prepare();
    void setFailure(const QString &failure);

    QPointer<WebPage> m_page;
    QString m_failure;
    Tasks m_tasks{this};
};

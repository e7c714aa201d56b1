// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tasks.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QQuickWebEngineProfile>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The web sheet's persistent browser profile (cookies and site data in the profile folder), made
// when the first sheet opens so that nothing of the web engine starts before. It keeps the list
// of the store's cookies up to date, since the store answers only through signals, and follows the
// member's signing out (AppState::signedOut).
class WebProfile : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickWebEngineProfile *profile READ profile CONSTANT)
    // Why the web engine cannot start here, in French; empty when it can. Where it cannot, it
    // would end the whole program as soon as a profile is made, so none is.
    Q_PROPERTY(QString problem READ problem CONSTANT)
public:
    // No default: QML must take the one instance from create(), not make its own. Made by create()
    // when the first sheet asks for it, unless made before.
    explicit WebProfile(QObject *parent);
    ~WebProfile() override;

    static WebProfile *instance() { return s_instance; }
    static WebProfile *create(QQmlEngine *, QJSEngine *);

    QQuickWebEngineProfile *profile();
    static QString problem();
    // Sets the cookies one after another, each once the store has taken the one before (or
    // after a short wait when it refuses one).
    QCoro::Task<> install(QList<QNetworkCookie> cookies, QUrl origin, Tasks::Token token);
    QList<QNetworkCookie> cookies() const { return m_cookies; }
    // The member signed out: the pages must not sign them in again. Clears the service's cookies
    // of the profile (other sites' stay) now, or as the profile loads them when it is first made,
    // so that the web engine need not start for it.
    void forgetService();

Q_SIGNALS:
    void cookiesChanged();

private:
    void added(const QNetworkCookie &cookie);
    void removed(const QNetworkCookie &cookie);
    bool holds(const QNetworkCookie &cookie) const;

    static WebProfile *s_instance;
    QQuickWebEngineProfile *m_profile = nullptr;
    QList<QNetworkCookie> m_cookies; // in the order the store reported them
    bool m_forget = false;
};

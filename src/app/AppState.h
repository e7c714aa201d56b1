// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"
#include "ListLoad.h"
#include "Member.h"
#include "Page.h"
#include "PageModel.h"
#include "Tasks.h"
#include "WebPage.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The one shared state of the program: who is signed in, whether the service was unreachable at
// start-up, the page shown, the site page to show in a sheet, and whether a newer version exists.
// Made once by the program (or a test) before any QML; QML reaches it as the AppState singleton.
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasMe READ hasMe NOTIFY meChanged)
    Q_PROPERTY(bool logged READ logged NOTIFY meChanged)
    Q_PROPERTY(Member user READ member NOTIFY meChanged)
    Q_PROPERTY(bool vip READ vip NOTIFY meChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(Page::Value page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(PageModel *pages READ pages CONSTANT)
    Q_PROPERTY(WebPage *web READ web NOTIFY webChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY updateChanged)
    // Why the profile folder cannot keep anything (the member's session first); empty when it can.
    Q_PROPERTY(QString profileProblem READ profileProblem CONSTANT)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)
    // When the member was last read from the service, in seconds since 1970; 0 before that.
    Q_PROPERTY(qint64 refreshedAt READ refreshedAt NOTIFY meChanged)
    // The member's reading once signed in, for the line the account page shows about it.
    Q_PROPERTY(ListLoad *meLoad READ meLoad CONSTANT)
public:
    // Starts the start-up task: who is signed in, then the update check.
    // No default: QML must take the one instance from create(), not make its own.
    explicit AppState(QObject *parent);
    ~AppState() override;

    static AppState *instance() { return s_instance; }
    static AppState *create(QQmlEngine *, QJSEngine *);

    const std::optional<J> &me() const { return m_me; }
    bool hasMe() const { return m_me.has_value(); }
    bool logged() const { return m_me && (*m_me)[u"logged"].b(); }
    J user() const { return m_me ? (*m_me)[u"user"] : J(); }
    Member member() const { return Member::from(user()); }
    bool vip() const { return user()[u"vip"][u"active"].b(); }
    bool offline() const { return m_offline; }
    Page::Value page() const { return m_page; }
    void setPage(Page::Value page);
    PageModel *pages() { return &m_pages; }
    WebPage *web() const { return m_web; }
    const std::optional<J> &update() const { return m_update; }
    bool hasUpdate() const { return m_update.has_value(); }
    QString profileProblem() const { return m_profileProblem; }
    bool signingOut() const { return m_signingOut; }
    qint64 refreshedAt() const { return m_refreshedAt; }
    ListLoad *meLoad() { return &m_meLoad; }

    // Opens a site page in the sheet; closeWeb() closes it.
    Q_INVOKABLE void openWeb(const QString &path, const QString &title, bool closeOnAccount);
    Q_INVOKABLE void closeWeb();
    // Shows the sidebar page of that raw name ("replays"); unknown names change nothing.
    Q_INVOKABLE void showPage(const QString &raw);
    // Opens the download page of the site in the browser.
    Q_INVOKABLE void openDownloadPage() const;

    Q_INVOKABLE void refresh();
    QCoro::Task<> reload(); // refresh(), awaitable

    // Tells the service the member leaves, then, whatever it answered or when it could not be
    // reached, forgets the member here: the service's cookies (store, file, web profile), the
    // anti-forgery token and the member shown; then asks the service again who is signed in.
    Q_INVOKABLE void signOut();
    QCoro::Task<> leave(); // signOut(), awaitable
    // Whether the member signed out since the program started: the web profile, made later, then
    // clears the service's cookies it kept from earlier runs.
    bool signedOutThisRun() const { return m_signedOut; }

    // Numeric string order: digit runs compare by value, other characters by code, a prefix first.
    static int compareVersions(QStringView a, QStringView b);

Q_SIGNALS:
    void meChanged();
    void offlineChanged();
    void pageChanged();
    void webChanged();
    void updateChanged();
    void signingOutChanged();
    // The service's cookies are gone from the program's store: the web profile clears its own.
    void signedOut();

private:
    QCoro::Task<> startUp();
    QCoro::Task<> checkUpdate();
    QUrl manifestUrl() const;
    // A manifest holds a version and a link or two.
    static constexpr qint64 maxManifestBytes = 8 * 1024;

    static AppState *s_instance;
    std::optional<J> m_me;
    bool m_offline = false;
    QString m_profileProblem;
    qint64 m_refreshedAt = 0;
    Page::Value m_page = Page::Live;
    QPointer<WebPage> m_web;
    PageModel m_pages;
    std::optional<J> m_update;
    QNetworkAccessManager m_plain{this}; // the update manifest is fetched without the member's cookies
    ListLoad m_meLoad{this};
    Tasks m_tasks{this};
    bool m_signingOut = false;
    bool m_signedOut = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebProfile.h"

#include "AppState.h"
#include "Profile.h"
#include "Site.h"

#include <QDeadlineTimer>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>
#include <QTimer>
#include <QWebEngineCookieStore>

#include <coroutine>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

WebProfile *WebProfile::s_instance = nullptr;

namespace {
constexpr int confirmMs = 2000; // a cookie the store refuses is never confirmed

QString bareDomain(const QNetworkCookie &c)
{
    return c.domain().startsWith(u'.') ? c.domain().mid(1) : c.domain();
}

bool sameCookie(const QNetworkCookie &a, const QNetworkCookie &b)
{
    return a.name() == b.name() && a.path() == b.path() && bareDomain(a) == bareDomain(b);
}

// Resumes on the profile's next change, or after `wait`. QCoro 0.8's own wait for a signal is still
// called by an emission queued before it resumed, once it has gone: changes that came faster than
// the waits crashed the program. What is called here holds all it uses, and answers once.
struct NextChange
{
    WebProfile *profile;
    std::chrono::milliseconds wait;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        struct State
        {
            std::coroutine_handle<> waiting;
            QMetaObject::Connection change;
            bool over = false;
        };
        const auto state = std::make_shared<State>(State{waiting, {}, false});
        const auto resume = [state] {
            if (std::exchange(state->over, true))
                return;
            QObject::disconnect(state->change);
            state->waiting.resume();
        };
        state->change = QObject::connect(profile, &WebProfile::cookiesChanged, profile, resume, Qt::QueuedConnection);
        QTimer::singleShot(wait, profile, resume);
    }
    void await_resume() const noexcept { }
};
} // namespace

WebProfile::WebProfile(QObject *parent) : QObject(parent)
{
    Q_ASSERT_X(!s_instance, "WebProfile", "there is one per run");
    s_instance = this;
    // Signed out before the profile was made, it clears what it loads; later, at once.
    if (const AppState *app = AppState::instance()) {
        m_forget = app->signedOutThisRun();
        connect(app, &AppState::signedOut, this, &WebProfile::forgetService);
    }
}

WebProfile::~WebProfile()
{
    s_instance = nullptr;
}

WebProfile *WebProfile::create(QQmlEngine *engine, QJSEngine *)
{
    // The engine's child: it goes after the window's pages, before the application object.
    if (!s_instance)
        new WebProfile(engine);
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

QString WebProfile::problem()
{
    // Chromium refuses to run as root with its sandbox, and exits.
    const bool sandboxOff = !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(u"--no-sandbox");
    if (::geteuid() == 0 && !sandboxOff)
        return u"Les pages du site ne s'ouvrent pas quand Velmora tourne en administrateur (root). "
               "Relance Velmora depuis ton compte habituel."_s;
    return {};
}

QQuickWebEngineProfile *WebProfile::profile()
{
    if (m_profile)
        return m_profile;
    m_profile = new QQuickWebEngineProfile(this);
    m_profile->setStorageName(u"velmora"_s);
    m_profile->setOffTheRecord(false);
    m_profile->setPersistentStoragePath(Profile::file(u"web"_s));
    m_profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
    m_profile->setHttpUserAgent(Site::userAgent());
    QWebEngineCookieStore *store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &WebProfile::added);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &WebProfile::removed);
    store->loadAllCookies();
    return m_profile;
}

void WebProfile::forgetService()
{
    if (!m_profile) {
        m_forget = true;
        return;
    }
    for (const QNetworkCookie &cookie : std::as_const(m_cookies)) {
        if (Site::ownsCookie(cookie))
            m_profile->cookieStore()->deleteCookie(cookie);
    }
    m_cookies.removeIf(&Site::ownsCookie);
    Q_EMIT cookiesChanged();
}

void WebProfile::added(const QNetworkCookie &cookie)
{
    // Kept from an earlier run, and the member signed out before the profile was made.
    if (m_forget && Site::ownsCookie(cookie))
        return m_profile->cookieStore()->deleteCookie(cookie);
    removed(cookie);
    m_cookies.append(cookie);
    Q_EMIT cookiesChanged();
}

void WebProfile::removed(const QNetworkCookie &cookie)
{
    m_cookies.removeIf([&cookie](const QNetworkCookie &c) { return sameCookie(c, cookie); });
}

bool WebProfile::holds(const QNetworkCookie &cookie) const
{
    return std::any_of(m_cookies.begin(), m_cookies.end(), [&cookie](const QNetworkCookie &c) {
        return sameCookie(c, cookie) && c.value() == cookie.value();
    });
}

QCoro::Task<> WebProfile::install(QList<QNetworkCookie> cookies, QUrl origin, Tasks::Token token)
{
    QWebEngineCookieStore *store = profile()->cookieStore();
    for (const QNetworkCookie &cookie : cookies) {
        store->setCookie(cookie, origin);
        const QDeadlineTimer deadline(confirmMs);
        while (token.live() && !holds(cookie) && !deadline.hasExpired())
            co_await NextChange{this, std::chrono::milliseconds(deadline.remainingTime())};
        if (!token.live())
            co_return;
    }
    // The store answers in order: what it kept from earlier runs came before these confirmations,
    // and what comes from now on is this run's.
    m_forget = false;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppState.h"

#include "AppLog.h"
#include "Clock.h"
#include "CookieJar.h"
#include "Endpoints.h"
#include "Profile.h"
#include "ReplyEnd.h"
#include "ReplyLimits.h"
#include "Site.h"
#include "Social.h"

#include <QDesktopServices>
#include <QJSEngine>
#include <QJsonObject>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

AppState *AppState::s_instance = nullptr;

AppState::AppState(QObject *parent) : QObject(parent)
{
    Q_ASSERT_X(!s_instance, "AppState", "there is one per run");
    s_instance = this;
    m_plain.setTransferTimeout(60'000);
    if (!Profile::usable())
        m_profileProblem = u"Velmora ne peut pas écrire dans le dossier du profil « %1 » : ta connexion et tes "
                           u"réglages n'y seraient pas gardés. Relance Velmora avec un dossier à toi (--profile "
                           u"DOSSIER)."_s.arg(Profile::folder());
    // A QCoro task runs at once up to its first suspension, so this call comes last, after the
    // members set above are ready.
    startUp();
}

AppState::~AppState()
{
    s_instance = nullptr;
}

AppState *AppState::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take ownership and delete an object it did not make.
    // create() builds nothing itself, so the AppState must exist before QML asks for it.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void AppState::setPage(Page::Value page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void AppState::showPage(const QString &raw)
{
    if (const auto page = Page::fromRawValue(raw))
        setPage(*page);
}

void AppState::openWeb(const QString &path, const QString &title, bool closeOnAccount)
{
    WebPage *old = m_web;
    m_web = new WebPage(path, title, closeOnAccount, this);
    Q_EMIT webChanged();
    // m_web already points to the new page when the old one goes, and deleteLater() keeps the old
    // one valid until control is back in the event loop.
    if (old)
        old->deleteLater();
}

void AppState::closeWeb()
{
    if (!m_web)
        return;
    m_web->deleteLater();
    m_web = nullptr;
    Q_EMIT webChanged();
}

void AppState::openDownloadPage() const
{
    QDesktopServices::openUrl(QUrl(Site::origin() + Endpoints::download));
}

void AppState::refresh()
{
    reload();
}

QCoro::Task<> AppState::startUp()
{
    const Tasks::Token token = m_tasks.token();
    co_await reload();
    if (token.live())
        co_await checkUpdate();
}

QCoro::Task<> AppState::reload()
{
    const Tasks::Token token = m_tasks.token();
    m_meLoad.begin();
    const Answer answer = co_await Site::api(Endpoints::me, std::nullopt, {}, {}, token);
    if (!token.live())
        co_return;
    m_meLoad.end(answer);
    if (answer.ok()) {
        m_me = answer.json;
        m_refreshedAt = Clock::instance().now();
        Q_EMIT meChanged();
    } else {
        qCInfo(lcApp) << "member not reloaded:" << answer;
    }
    // The last known member stays when the service becomes unreachable later.
    const bool offline = !answer.ok() && !m_me;
    // A first reload that fails turns this on, a later success turns it off, and the signal goes
    // out only on such a change.
    if (offline != m_offline) {
        m_offline = offline;
        Q_EMIT offlineChanged();
    }
}

void AppState::signOut()
{
    leave();
}

QCoro::Task<> AppState::leave()
{
    if (m_signingOut)
        co_return;
    m_signingOut = true;
    Q_EMIT signingOutChanged();
    // Turns null if the object is destroyed during the wait. A token stopped meanwhile does not
    // end the sign-out, so the cookies are still cleared.
    const QPointer<AppState> self(this);
    // The service hears of it while the cookies still name the session; its answer changes nothing.
    co_await Site::api(Endpoints::logout, std::nullopt, {}, {}, m_tasks.token());
    if (!self)
        co_return;
    m_tasks.stop(); // a reload still in flight would bring the member back
    Site::clearCookies();
    Site::jar().flush();
    Social::forget();
    m_signedOut = true;
    Q_EMIT signedOut();
    // Reset before the last reload, so the sign-out counts as finished without waiting for the
    // service again.
    m_signingOut = false;
    Q_EMIT signingOutChanged();
    // Without cookies the service answers as signed out; while it cannot be reached, the member
    // known stays, as after any reload that fails.
    co_await reload();
}

QUrl AppState::manifestUrl() const
{
    return QUrl(Site::origin() + Endpoints::updateManifest);
}

QCoro::Task<> AppState::checkUpdate()
{
    const QUrl url = manifestUrl();
    if (!url.isValid())
        co_return;
    const Tasks::Token token = m_tasks.token();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, url.scheme() == u"https");
    // Another host could answer anything: the manifest comes from the service's own.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply *reply = m_plain.get(request);
    ReplyLimits::apply(reply, Site::deadlineMs, maxManifestBytes);
    co_await replyEnd(reply, token);
    // A null status means that no HTTP answer arrived. An error status such as 404 goes on, and
    // its body must still read as a manifest with a newer version.
    if (!token.live() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
        co_return;
    if (const QString why = ReplyLimits::breach(reply); !why.isEmpty()) {
        qCInfo(lcApp) << "update manifest not read:" << why;
        co_return;
    }
    const J manifest = J::parse(reply->readAll());
    if (manifest.absent() || compareVersions(manifest[u"version"].s(), Site::version()) <= 0)
        co_return;
    m_update = manifest;
    Q_EMIT updateChanged();
}

// Walks both strings together and returns -1, 0 or 1. Digit runs compare as numbers without being
// converted, so a long one cannot overflow: once leading zeros are skipped the longer run is
// larger, and equal lengths compare as text. "1.10" against "1.9" reaches "10" and "9", lengths 2
// and 1, and returns 1.
int AppState::compareVersions(QStringView a, QStringView b)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // The end of the digit run at i, and where its significant digits begin.
    const auto run = [&digit](QStringView s, qsizetype i, qsizetype *significant) {
        // A run made only of zeros keeps no significant digit, so "0" and "00" both have length 0
        // and are equal.
        while (i < s.size() && s[i] == u'0')
            ++i;
        *significant = i;
        while (i < s.size() && digit(s[i]))
            ++i;
        return i;
    };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            qsizetype ai, bj;
            const qsizetype ae = run(a, i, &ai), be = run(b, j, &bj);
            const qsizetype alen = ae - ai, blen = be - bj;
            if (alen != blen)
                return alen < blen ? -1 : 1;
            if (const int c = a.sliced(ai, alen).compare(b.sliced(bj, blen)); c != 0)
                return c < 0 ? -1 : 1;
            i = ae;
            j = be;
        } else if (a[i] != b[j]) {
            // At most one of the two is a digit here, and the character codes decide: "1.a"
            // against "1.1" compares 97 with 49 and returns 1.
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        } else {
            ++i;
            ++j;
        }
    }
    // The loop ends when at least one string runs out, so both cannot have text left. With the
    // same beginning the longer one is newer: "1.2" against "1.2.0" returns -1.
    const bool aLeft = i < a.size(), bLeft = j < b.size();
    return aLeft == bLeft ? 0 : (aLeft ? 1 : -1);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The web sheet against hostile pages of a test site, in the real window: what reaches the
// desktop's opener (a stand-in xdg-open on PATH), what the page is granted, what stays on screen.

#include "AppState.h"
#include "CookieJar.h"
#include "PressAction.h"
#include "QmlPlugins.h"
#include "RootWindow.h"
#include "ServiceFixture.h"
#include "Site.h"
#include "WebProfile.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QStringList appLog; // the lines of velmora.app, as the program wrote them
QtMessageHandler previousHandler = nullptr;

void keepAppLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArrayView(context.category) == "velmora.app")
        appLog.append(message);
    previousHandler(type, context, message);
}

qsizetype logged(const QString &part)
{
    return std::ranges::count_if(appLog, [&part](const QString &line) { return line.contains(part); });
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// A page in two halves: the top one is what the row tries, the bottom one a link the member asks
// to open in a new window, whose arrival at the opener tells that the top one's clicks are over.
QString twoHalves(const QString &top)
{
    return u"<!doctype html><html><head><meta charset=\"utf-8\"><title>…</title><style>"
           "body{margin:0} .half{position:fixed;left:0;width:100%;height:50%;display:block;border:0}"
           "#top{top:0;background:#345} #sentinel{top:50%;background:#543}</style></head><body>%1"
           "<a id=\"sentinel\" class=\"half\" href=\"/_t/sentinel\" target=\"_blank\">fin</a>"
           "<script>addEventListener('load', () => setTimeout(() => document.title = 'prête', 0));"
           "document.getElementById('top')?.addEventListener('click', () => setTimeout(() => document.title = "
           "'cliquée', 0))</script>"
           "</body></html>"_s.arg(top);
}

// Another site, on another loopback address: every answer is a page that sets `cookies` cookies.
class OtherSite : public QTcpServer
{
public:
    explicit OtherSite(int cookies) : m_cookies(cookies)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
    QString origin() const { return u"http://127.0.0.2:%1"_s.arg(serverPort()); }

private:
    void answer(QTcpSocket *socket)
    {
        m_read[socket] += socket->readAll();
        if (!m_read[socket].contains("\r\n\r\n"))
            return;
        m_read.remove(socket);
        const QByteArray body = "<!doctype html><title>ailleurs</title><p>Un autre site.</p>";
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n";
        for (int i = 0; i < m_cookies; ++i)
            head += "Set-Cookie: other" + QByteArray::number(i) + "=1; Path=/; Max-Age=3600\r\n";
        socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    const int m_cookies;
    QHash<QTcpSocket *, QByteArray> m_read;
};

// The first node below `node` with this role and name; null when there is none yet.
QAccessibleInterface *findAccessible(QAccessibleInterface *node, QAccessible::Role role, const QString &name)
{
    if (node->role() == role && node->text(QAccessible::Name) == name)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface *child = node->child(i))
            if (QAccessibleInterface *found = findAccessible(child, role, name))
                return found;
    return nullptr;
}

qsizetype countOf(const QList<QNetworkCookie> &cookies, const QByteArray &prefix, const QString &domain = {})
{
    return std::ranges::count_if(cookies, [&](const QNetworkCookie &c) {
        return c.name().startsWith(prefix) && (domain.isEmpty() || c.domain().contains(domain));
    });
}

} // namespace

class WebSheetTest : public ServiceFixture
{
    Q_OBJECT
    std::unique_ptr<AppState> app;
    std::unique_ptr<WebProfile> web;
    std::unique_ptr<QQuickView> window;
    QTemporaryDir bin;       // the stand-in opener
    QTemporaryDir downloads; // where the web engine would save a download
    QString openedFile;
    QHash<QString, QString> pages; // what "/_t/page?NAME" answers

    QStringList opened() const
    {
        QFile f(openedFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // An item of the sheet by its name; null when the sheet or the item is not there.
    QQuickItem *sheetItem(const QString &name) const
    {
        QQuickItem *sheet = findItem(window->contentItem(), u"webSheet"_s);
        return sheet ? findItem(sheet, name) : nullptr;
    }
    QQuickItem *view() const { return sheetItem(u"view"_s); }

    // What the sheet says of where the page is; empty when it says nothing.
    QString address() const
    {
        QQuickItem *label = sheetItem(u"address"_s);
        return label && label->isVisible() ? label->property("text").toString() : QString();
    }

    QString title() const { return view() ? view()->property("title").toString() : QString(); }

    // Opens the sheet on a page of the test site and waits until its script says it is ready
    // (or, with `answer`, gives its answer as a JSON title).
    bool show(const QString &name, bool answer = false) { return showPath(u"/_t/page?"_s + name, answer); }
    bool showPath(const QString &path, bool answer = false)
    {
        AppState::instance()->openWeb(path, u"Connexion"_s, false);
        return QTest::qWaitFor([&] { return title() == u"prête" || (answer && title().startsWith(u'{')); }, 20'000);
    }

    // Closes the sheet as the member does, its cookies copied back.
    void escape()
    {
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!sheetItem(u"webSheet"_s), 10'000);
    }

    void close()
    {
        AppState::instance()->closeWeb();
        QTRY_VERIFY_WITH_TIMEOUT(!sheetItem(u"webSheet"_s), 10'000);
    }

    // A click of the member at this height of the page (0 top, 1 bottom).
    void click(double y)
    {
        QQuickItem *v = view();
        const QPointF at = v->mapToScene(QPointF(v->width() / 2, v->height() * y));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
    }

    // Clicks the sentinel and waits for it at the opener; what came before it, in order.
    QStringList openedBeforeSentinel()
    {
        click(0.75);
        const QString sentinel = t->origin() + u"/_t/sentinel"_s;
        if (!QTest::qWaitFor([&] { return opened().contains(sentinel); }, 10'000))
            return QStringList{u"(the sentinel never came)"_s} + opened();
        QStringList before = opened();
        before.removeAll(sentinel);
        return before;
    }

private Q_SLOTS:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(keepAppLog);
        QAccessible::setActive(true); // as the desktop's bridge does when a screen reader runs
        PressAction::install();
        startService();
        t->service().route(u"/_t/page"_s,
                           [this](const RecordedRequest &r) { return Reply::html(pages.value(r.query)); });
        t->service().route(u"/_t/sentinel"_s, [](const RecordedRequest &) { return Reply::html(u"fin"_s); });
        t->service().route(u"/_t/popup"_s, [](const RecordedRequest &) { return Reply::html(u"fenêtre"_s); });
        t->service().route(u"/_t/cookies"_s, [this](const RecordedRequest &) {
            // The session first, as the sign-in gives it, then what analytics and tests of variants set.
            Reply r = Reply::html(u"<!doctype html><title>prête</title><p>Beaucoup de cookies.</p>"_s)
                          .withHeader("Set-Cookie", Sessions::setCookie(t->service().sessions().open()));
            for (int i = 0; i < 120; ++i)
                r.withHeader("Set-Cookie", "ab" + QByteArray::number(i) + "=variant; Path=/; Max-Age=3600");
            return r;
        });
        t->service().route(u"/_t/status"_s, [](const RecordedRequest &r) {
            const int status = r.query.section(u'-', 0, 0).toInt();
            if (r.query.endsWith(u"-html"))
                return Reply::html(u"<!doctype html><title>Refus</title><p>Trop d'essais.</p>"_s, status);
            return Reply::error(status, u"refused"_s);
        });
        t->service().route(u"/_t/download"_s, [](const RecordedRequest &) {
            return Reply::bytes(QByteArray(256 * 1024, 'x'), "application/octet-stream")
                .withHeader("Content-Disposition", "attachment; filename=\"velmora-test.bin\"");
        });

        openedFile = bin.filePath(u"opened.txt"_s);
        QFile opener(bin.filePath(u"xdg-open"_s));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + openedFile.toUtf8() + "'\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));

        app = std::make_unique<AppState>(nullptr);
        web = std::make_unique<WebProfile>(nullptr);
        window = openRootView();
        QVERIFY(window->status() == QQuickView::Ready);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void init()
    {
        QFile::remove(openedFile);
        appLog.clear();
    }

    void cleanup() { close(); }

    // As root with the engine's sandbox on, the engine would end the program as soon as it
    // started: the sheet says why instead, and the program goes on. First, before any sheet
    // starts the engine.
    void anEngineThatCannotStartIsSaid()
    {
        if (::geteuid() != 0)
            QSKIP("only root makes the web engine refuse to start");
        const QByteArray lifted = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        AppState::instance()->openWeb(u"/login.php"_s, u"Connexion"_s, true);
        QTRY_VERIFY_WITH_TIMEOUT(sheetItem(u"failure"_s) && sheetItem(u"failure"_s)->isVisible(), 10'000);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", lifted);
        QCOMPARE(sheetItem(u"failure"_s)->property("title").toString(),
                 u"⚠️ Les pages du site ne s'ouvrent pas quand Velmora tourne en administrateur (root). "
                 "Relance Velmora depuis ton compte habituel."_s);
        QVERIFY(!view());
        escape();
    }

    // Each row's top half tries to reach something outside the sheet; `opened` is what reaches
    // the opener ("ORIGIN" for the test site), `logged` the one line that says what was refused.
    void pagesReachOnlyWhatTheMemberAsked_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("logged");
        const auto link = [](const QString &href, const QString &target = {}) {
            return u"<a id=\"top\" class=\"half\" href=\"%1\"%2>lien</a>"_s.arg(
                href, target.isEmpty() ? QString() : u" target=\"%1\""_s.arg(target));
        };
        const QString scheme = u"refused an address of the scheme \"%1\""_s;
        QTest::newRow("vlprobe: link") << link(u"vlprobe:hello"_s) << true << QStringList() << scheme.arg(u"vlprobe");
        QTest::newRow("sftp: link") << link(u"sftp://files.example.net/x"_s) << true << QStringList()
                                    << scheme.arg(u"sftp");
        QTest::newRow("apt: link") << link(u"apt:vlc"_s) << true << QStringList() << scheme.arg(u"apt");
        QTest::newRow("mailto: link") << link(u"mailto:a@example.net"_s) << true << QStringList()
                                      << scheme.arg(u"mailto");
        QTest::newRow("vlprobe: in a new window")
            << link(u"vlprobe:hello"_s, u"_blank"_s) << true << QStringList() << scheme.arg(u"vlprobe");
        QTest::newRow("a web link in a new window, clicked")
            << link(u"/_t/popup?n=1"_s, u"_blank"_s) << true << QStringList{u"ORIGIN/_t/popup?n=1"_s} << QString();
        QTest::newRow("30 windows on loading")
            << u"<script>for (let i = 0; i < 30; ++i) window.open('/_t/popup?n=' + i)</script>"_s << false
            << QStringList() << u"refused a new window the member did not ask for"_s;
        QTest::newRow("30 windows on one click")
            << u"<button id=\"top\" class=\"half\" onclick=\"for (let i = 0; i < 30; ++i) "
               "window.open('/_t/popup?n=' + i)\">fenêtres</button>"_s
            << true << QStringList{u"ORIGIN/_t/popup?n=0"_s} << u"refused a new window the member did not ask for"_s;
    }
    void pagesReachOnlyWhatTheMemberAsked()
    {
        QFETCH(QString, top);
        QFETCH(bool, clicked);
        QFETCH(QStringList, opened);
        QFETCH(QString, logged);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).toHtmlEscaped().replace(u' ', u'-');
        pages.insert(QString::fromLatin1(QUrl::toPercentEncoding(name)), twoHalves(top));
        QVERIFY(show(QString::fromLatin1(QUrl::toPercentEncoding(name))));
        const QUrl page = view()->property("url").toUrl();
        if (clicked) {
            click(0.25);
            QTRY_COMPARE_WITH_TIMEOUT(title(), u"cliquée"_s, 10'000);
        }
        opened.replaceInStrings(u"ORIGIN"_s, t->origin());
        QCOMPARE(openedBeforeSentinel(), opened);
        // The sheet stays on its page and shows it.
        QCOMPARE(view()->property("url").toUrl(), page);
        QVERIFY(view()->isVisible());
        if (!logged.isEmpty())
            QCOMPARE(::logged(logged), 1);
    }

    // Every device, the notifications and the clipboard are refused at once.
    void permissionsAreAnsweredNo()
    {
        pages.insert(u"permissions"_s, uR"(<!doctype html><html><head><title>…</title></head><body><script>
const answers = {};
const ask = (what, promise) => promise.then(() => answers[what] = 'oui', () => answers[what] = 'non').then(() => {
    if (Object.keys(answers).length === 5)
        document.title = Object.values(answers).every(a => a === 'non') ? 'prête' : JSON.stringify(answers);
});
ask('position', new Promise((yes, no) => navigator.geolocation.getCurrentPosition(yes, no)));
ask('caméra', navigator.mediaDevices.getUserMedia({video: true}));
ask('micro', navigator.mediaDevices.getUserMedia({audio: true}));
ask('notifications', Notification.requestPermission().then(s => s === 'granted' ? s : Promise.reject(s)));
ask('presse-papiers', navigator.clipboard.readText());
</script></body></html>)"_s);
        QVERIFY2(show(u"permissions"_s, true), "a request was never answered");
        QCOMPARE(title(), u"prête"_s);
        QVERIFY(logged(u"refused the permission"_s) > 0);
    }

    // A service page that sets 120 cookies after the session: all come back, the session with them.
    void aPageWithManyCookiesKeepsTheMember()
    {
        Site::clearCookies();
        QVERIFY(showPath(u"/_t/cookies"_s));
        QTRY_COMPARE_WITH_TIMEOUT(countOf(web->cookies(), "ab"), 120, 10'000);
        QCOMPARE(address(), QString()); // the service's own page, as it is
        escape();
        QCOMPARE(countOf(Site::cookies(), "ab"), 120);
        QCOMPARE(countOf(Site::cookies(), "VLSESS"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(AppState::instance()->logged(), 10'000);
    }

    // Another host of the loopback: the sheet says where the member is, and the cookies it set
    // stay in the sheet.
    void anotherHostIsNamedAndKeepsItsCookies()
    {
        OtherSite other(50);
        QVERIFY(other.listen(QHostAddress(u"127.0.0.2"_s)));
        pages.insert(u"leave"_s, u"<script>location = '%1/'</script>"_s.arg(other.origin()));
        AppState::instance()->openWeb(u"/_t/page?leave"_s, u"Connexion"_s, false);
        QTRY_COMPARE_WITH_TIMEOUT(title(), u"ailleurs"_s, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(address(), u"⚠️ Connexion non sécurisée · 127.0.0.2"_s, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(countOf(web->cookies(), "other", u"127.0.0.2"_s), 50, 10'000);
        escape();
        QCOMPARE(countOf(Site::jar().all(), "other"), 0);
    }

    // Signing out takes the service's cookies out of the sheet's profile, and only those.
    void signingOutLeavesOtherHostsCookies()
    {
        OtherSite other(50);
        QVERIFY(other.listen(QHostAddress(u"127.0.0.2"_s)));
        pages.insert(u"away"_s, u"<script>location = '%1/'</script>"_s.arg(other.origin()));
        AppState::instance()->openWeb(u"/_t/page?away"_s, u"Connexion"_s, false);
        QTRY_COMPARE_WITH_TIMEOUT(title(), u"ailleurs"_s, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(countOf(web->cookies(), "other", u"127.0.0.2"_s), 50, 10'000);
        escape();
        QCOMPARE(countOf(web->cookies(), "vl_app"), 1);
        web->forgetService();
        QTRY_COMPARE_WITH_TIMEOUT(countOf(web->cookies(), "vl_app"), 0, 10'000);
        QCOMPARE(countOf(web->cookies(), "other", u"127.0.0.2"_s), 50);
    }

    // Whether the sheet shows the site's page (its title) or the sentence, once the load and what
    // the sheet does after it are over.
    QString shown(const QString &path)
    {
        if (!QTest::qWaitFor([this] { return view(); }, 10'000))
            return u"(no sheet)"_s;
        QSignalSpy loads(view(), SIGNAL(loadingChanged(QWebEngineLoadingInfo)));
        const auto ended = [&] {
            return std::ranges::any_of(loads, [&](const QList<QVariant> &args) {
                const auto &info = *static_cast<const QWebEngineLoadingInfo *>(args.front().constData());
                return info.url().path() == path && info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
            });
        };
        if (!QTest::qWaitFor(ended, 20'000))
            return u"(still loading)"_s;
        // A script run after the sheet's own look at the page: once it answered, that look is over.
        QObject answer;
        QJSEngine *engine = window->engine();
        QJSEngine::setObjectOwnership(&answer, QJSEngine::CppOwnership);
        const QJSValue keep =
            engine->evaluate(u"(function (to) { return function (title) { to.objectName = '= ' + title } })"_s)
                .call({engine->newQObject(&answer)});
        QMetaObject::invokeMethod(view(), "runJavaScript", Q_ARG(QString, u"document.title"_s), Q_ARG(QJSValue, keep));
        if (!QTest::qWaitFor([&answer] { return answer.objectName().startsWith(u"= "); }, 10'000))
            return u"(no script ran)"_s;
        QQuickItem *failure = sheetItem(u"failure"_s);
        if (failure && failure->isVisible())
            return failure->property("title").toString();
        return view()->isVisible() ? answer.objectName().mid(2) : u"(nothing)"_s;
    }

    // The site's HTML answer to a refusal that speaks to the member shows; other failures are the
    // sentence.
    void refusalsShowTheSitesPage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        const QString sentence = u"⚠️ Cette page n'est pas disponible pour le moment. Réessaie plus tard."_s;
        QTest::newRow("a wrong password") << u"/_t/page?wrong"_s << u"Connexion"_s;
        for (const int status : {401, 403, 422, 429})
            QTest::addRow("%d, a page", status) << u"/_t/status?%1-html"_s.arg(status) << u"Refus"_s;
        QTest::newRow("401, JSON") << u"/_t/status?401-json"_s << sentence;
        QTest::newRow("429, JSON") << u"/_t/status?429-json"_s << sentence;
        QTest::newRow("500, a page") << u"/_t/status?500-html"_s << sentence;
        QTest::newRow("404, JSON") << u"/_t/status?404-json"_s << sentence;
    }
    void refusalsShowTheSitesPage()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        pages.insert(u"wrong"_s,
                     u"<form method=\"post\" action=\"/login.php\"><input name=\"pseudo\" value=\"demo\">"
                     "<input name=\"password\" value=\"x\"></form><script>document.forms[0].submit()</script>"_s);
        AppState::instance()->openWeb(path, u"Connexion"_s, false);
        QCOMPARE(this->shown(path.contains(u"wrong") ? u"/login.php"_s : QUrl(path).path()), shown);
    }

    // A screen reader reads the sign-in form and can fill it: its fields, labels and button are in
    // the page's accessibility tree, which is the sheet's, named after its title.
    void aScreenReaderReadsTheSignInForm()
    {
        // Signed in by the tests before, the member would be sent past the form to their account.
        QCoro::waitFor(AppState::instance()->leave());
        QCOMPARE(countOf(web->cookies(), Sessions::cookieName.toByteArray()), 0);
        AppState::instance()->openWeb(u"/login.php"_s, u"Connexion"_s, true);
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window.get());
        QVERIFY(root);
        const auto named = [&](QAccessible::Role role, const QString &name) {
            return QTest::qWaitFor([&] { return findAccessible(root, role, name) != nullptr; }, 20'000);
        };
        QVERIFY(named(QAccessible::Dialog, u"Connexion"_s));
        QVERIFY(named(QAccessible::EditableText, u"Pseudo"_s));
        QVERIFY(named(QAccessible::EditableText, u"Mot de passe"_s));
        QVERIFY(named(QAccessible::Button, u"Se connecter"_s));
        QAccessibleInterface *field = findAccessible(root, QAccessible::EditableText, u"Pseudo"_s);
        QVERIFY(field->editableTextInterface() || field->actionInterface());
    }

    // Changes that come faster than the sheet's waits for the store's confirmations: each is
    // heard once, the waits go on, and every cookie is confirmed.
    void changesFasterThanTheWaits()
    {
        pages.insert(u"ready"_s, u"<!doctype html><title>prête</title>"_s);
        QVERIFY(show(u"ready"_s)); // the store answers once the engine runs
        QList<QNetworkCookie> cookies;
        for (int i = 0; i < 5; ++i) {
            QNetworkCookie c("burst" + QByteArray::number(i), "1");
            c.setDomain(QUrl(t->origin()).host());
            c.setPath(u"/"_s);
            cookies.append(c);
        }
        Tasks tasks(nullptr);
        QCoro::Task<> install = web->install(cookies, QUrl(t->origin()), tasks.token());
        for (int i = 0; i < 20; ++i)
            Q_EMIT web->cookiesChanged();
        QVERIFY(QTest::qWaitFor([&install] { return install.isReady(); }, 5000)); // none waited its 2 s
        QCOMPARE(countOf(web->cookies(), "burst"), 5);
    }

    // A download is cancelled before the engine writes anything of it.
    void downloadsAreRefused()
    {
        pages.insert(u"download"_s, twoHalves(u"<a id=\"top\" class=\"half\" href=\"/_t/download\">télécharger</a>"_s));
        web->profile()->setDownloadPath(downloads.path());
        QVERIFY(show(u"download"_s));
        click(0.25);
        QTRY_COMPARE_WITH_TIMEOUT(logged(u"refused a download"_s), 1, 10'000);
        QCOMPARE(openedBeforeSentinel(), QStringList());
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

int main(int argc, char **argv)
{
    // The sheet draws in the virtual display, where the desktop's opener is looked for too.
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QTemporaryDir runtime; // owner-only: the engine and Qt keep their sockets there
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // As the program asks before its engine starts: the page's accessibility tree, built only when asked.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --force-renderer-accessibility");
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    WebSheetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WebSheetTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppState.h"
#include "Profile.h"
#include "ServiceFixture.h"
#include "Site.h"
#include "WebBox.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Drives AppState against a scripted local service. A test first sets what the service will
// answer, then constructs an AppState, which starts its requests without a further call, and lets
// the event loop run until a property has the expected value. Answers and sign-in therefore have
// to be in place before the construction. The service is started once for the class and reset
// before each test. The last tests check static helpers for versions, sign-in addresses and
// cookies, and need no AppState.
const QString me = u"/api/v1/me.php"_s;
const QString manifest = u"/app/mac/latest.json"_s;

// The value is the same throughout, since the filter under test is told apart by name and domain
// only.
QNetworkCookie cookie(const char *name, const QString &domain)
{
    QNetworkCookie c(name, "1");
    c.setDomain(domain);
    return c;
}
} // namespace

class AppStateTest : public ServiceFixture
{
    Q_OBJECT
    // Every request of the path is dropped, as by a service gone away, until it is lifted.
    void noAnswers(const QString &path) { service().standing(path, Scripted::drop()); }
    // The start-up task ends with the manifest check, fetched by a network manager of its own:
    // started once it was asked for and its answer taken in.
    static void startedUp(AppState &app, DevService &service)
    {
        // The order matters: the client can also be idle before the manifest is requested, so
        // waiting for idleness alone could end too early. The exact count also fails if the
        // manifest is asked for twice.
        QTRY_COMPARE(service.requests(manifest).size(), 1);
        QTRY_VERIFY(TestService::clientIdle(app));
    }

private Q_SLOTS:
    void initTestCase() { startService(); }
    void init() { freshStart(false); }

    // A profile that is not a folder the program can write in is said in the window, in French:
    // nothing would be kept, the member's session first.
    void unusableProfileIsSaid_data()
    {
        // FILE and NEW are placeholders: the temporary folder they stand in exists only once the
        // test function runs.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("usable");
        QTest::newRow("/dev/null") << u"/dev/null"_s << false;
        QTest::newRow("a file") << u"FILE"_s << false;
        // A regular file cannot have children, so no folder can be created at this path.
        QTest::newRow("under a file") << u"FILE/profile"_s << false;
        // Neither level exists when the profile is set; a folder that is merely missing is no
        // problem to report.
        QTest::newRow("a new folder") << u"NEW/profile"_s << true;
    }
    void unusableProfileIsSaid()
    {
        QFETCH(QString, folder);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"FILE"_s));
        // Opening for writing creates the file on disk, so that the "FILE" rows meet a real
        // regular file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "FILE/profile" becomes the temporary file's full path followed by "/profile";
        // "/dev/null" holds neither placeholder and stays as it is.
        folder.replace(u"FILE"_s, file.fileName()).replace(u"NEW"_s, dir.filePath(u"new"_s));
        const QString before = Profile::folder();
        // A failed check returns from the function early, so a guard puts the folder back. It is
        // declared after the temporary folder and before the AppState, hence runs once the
        // AppState is gone and while the temporary folder still exists.
        const auto back = qScopeGuard([&before] { Profile::setFolder(before); });
        Profile::setFolder(folder);
        AppState app(nullptr);
        if (usable) {
            QVERIFY(app.profileProblem().isEmpty());
        } else {
            QCOMPARE(
                app.profileProblem(),
                u"Velmora ne peut pas écrire dans le dossier du profil « %1 » : ta connexion et tes réglages "
                u"n'y seraient pas gardés. Relance Velmora avec un dossier à toi (--profile DOSSIER)."_s.arg(folder));
        }
        // Lets the start-up requests finish before the AppState is destroyed and the profile
        // folder changes back.
        QTRY_VERIFY(TestService::clientIdle(app));
    }

    void startsWithTheMemberThenTheManifestWithoutCookies()
    {
        t->signIn();
        AppState app(nullptr);
        // Nothing has run the event loop yet, so no answer can have come: "not known yet" is a
        // state of its own, neither signed in nor offline.
        QVERIFY(!app.hasMe());
        QVERIFY(!app.offline());
        QTRY_VERIFY(app.logged());
        QCOMPARE(app.user()[u"pseudo"].s(), u"demo"_s);
        startedUp(app, service());
        const QList<RecordedRequest> all = service().requests();
        QCOMPARE(all.first().path, me);
        QCOMPARE(all.last().path, manifest);
        // The member is signed in here, so a session cookie exists: the check shows that it, like
        // the app header, stays out of the manifest request.
        QVERIFY(all.last().cookie("VLSESS").isEmpty());
        QVERIFY(all.last().header("X-VL-App").isEmpty());
        QVERIFY(!app.hasUpdate());
    }

    void offlineUntilTheServiceAnswers()
    {
        noAnswers(me);
        AppState app(nullptr);
        QTRY_VERIFY(app.offline());
        QVERIFY(!app.hasMe());
        // An empty optional lifts the standing drop, and the path answers normally again.
        service().standing(me, std::nullopt);
        app.refresh();
        QTRY_VERIFY(app.hasMe());
        QVERIFY(!app.offline());
        // Nobody signed in for this test: an answer that names no member still sets hasMe and ends
        // the offline state.
        QVERIFY(!app.logged());
    }

    void keepsTheLastMemberWhenTheServiceGoesAway()
    {
        t->signIn();
        AppState app(nullptr);
        QTRY_VERIFY(app.logged());
        noAnswers(me);
        // Waits for the whole reload, failure included; checking straight after starting it would
        // only see the state from before.
        QCoro::waitFor(app.reload());
        QVERIFY(app.logged());
        // Offline is for a service that has not answered yet, as in the test above; once a member
        // is known, a failed reload changes neither value.
        QVERIFY(!app.offline());
    }

    void loggedReading_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("logged");
        // The argument is pasted in as raw JSON, so its quotes decide the type: "0" without inner
        // quotes gives the number 0, with them the text "0".
        const auto with = [](const char *logged) {
            return Reply::bytes(QByteArray("{\"ok\":true,\"logged\":") + logged + "}", "application/json");
        };
        QTest::newRow("true") << with("true") << true;
        QTest::newRow("1") << with("1") << true;
        QTest::newRow("\"1\"") << with("\"1\"") << true;
        QTest::newRow("false") << with("false") << false;
        QTest::newRow("0") << with("0") << false;
        QTest::newRow("\"0\"") << with("\"0\"") << false;
        // Text is read by its meaning: a plain "not empty" test would take this one for true.
        QTest::newRow("\"false\"") << with("\"false\"") << false;
        QTest::newRow("missing") << Reply::bytes("{\"ok\":true}", "application/json") << false;
        // A page that is not JSON still counts as an answer: hasMe turns true, with nobody signed
        // in.
        QTest::newRow("html page") << Reply::html(u"<p>Accueil</p>"_s) << false;
    }
    void loggedReading()
    {
        QFETCH(Reply, answer);
        QFETCH(bool, logged);
        service().script(me, {Scripted::with(answer)});
        AppState app(nullptr);
        QTRY_VERIFY(app.hasMe());
        QCOMPARE(app.logged(), logged);
        // Only the HTML row has a body starting with '<'; there the user must be absent
        // altogether.
        if (answer.body.startsWith('<'))
            QVERIFY(app.user().absent());
    }

    void vipReading_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("vip");
        QTest::newRow("no vip object") << QByteArray("{\"pseudo\":\"a\"}") << false;
        QTest::newRow("inactive") << QByteArray("{\"vip\":{\"active\":false}}") << false;
        QTest::newRow("active") << QByteArray("{\"vip\":{\"active\":true}}") << true;
        // The flag may come as text as well as a boolean, like "logged" above.
        QTest::newRow("active as text") << QByteArray("{\"vip\":{\"active\":\"1\"}}") << true;
    }
    void vipReading()
    {
        QFETCH(QByteArray, user);
        QFETCH(bool, vip);
        service().script(me,
                         {Scripted::with(Reply::bytes("{\"logged\":true,\"user\":" + user + "}", "application/json"))});
        AppState app(nullptr);
        QTRY_VERIFY(app.hasMe());
        QCOMPARE(app.vip(), vip);
    }

    void userReadsAsAMember_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<Member>("member");
        QTest::newRow("no user") << QByteArray("null") << Member();
        // Fields left unset keep their defaults, and the whole Member is compared, so each row
        // also checks that nothing else was filled in.
        Member free;
        free.pseudo = u"Léa"_s;
        free.avatar = u"/a.png"_s;
        free.staff = true;
        QTest::newRow("free member") << QByteArray(
            R"({"pseudo":"Léa","avatar":"/a.png","staff":"1","vip":{"active":false}})")
                                     << free;
        Member until;
        until.pseudo = u"v"_s;
        // In the answer vip_plus stands beside the vip object, not inside it.
        until.vip = until.vipPlus = true;
        until.vipLabel = u"Or"_s;
        // The service gives seconds; read as milliseconds, the date would fall in January 1970.
        until.vipUntil = QDateTime::fromSecsSinceEpoch(1767225600);
        QTest::newRow("VIP+ until a date")
            << QByteArray(R"({"pseudo":"v","vip":{"active":1,"label":"Or","until":1767225600},"vip_plus":true})")
            << until;
        // vipUntil stays at its default here: an "until" of 0 must not become a date at the epoch.
        Member permanent;
        permanent.vip = permanent.vipPermanent = true;
        QTest::newRow("permanent, no date")
            << QByteArray(R"({"vip":{"active":true,"permanent":true,"until":0}})") << permanent;
    }
    void userReadsAsAMember()
    {
        QFETCH(QByteArray, user);
        QFETCH(Member, member);
        service().script(me,
                         {Scripted::with(Reply::bytes("{\"logged\":true,\"user\":" + user + "}", "application/json"))});
        AppState app(nullptr);
        QTRY_VERIFY(app.hasMe());
        // Goes through the property system, where the user is a Member, while user() called from
        // C++ gives the JSON value.
        QCOMPARE(app.property("user").value<Member>(), member);
    }

    void sidebarPagesAreAListModel()
    {
        AppState app(nullptr);
        QAbstractItemModel *pages = app.pages();
        // Checks the model's consistency for as long as it lives, and reports a breach as a
        // failure of this test.
        QAbstractItemModelTester tester(pages, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(pages->rowCount(), 7);
        const QHash<int, QByteArray> roles = pages->roleNames();
        // Finds the role number from its name, so the test does not depend on the numbering. An
        // unknown name would give 0, which is Qt::DisplayRole.
        const auto at = [&](int row, const QByteArray &role) { return pages->index(row, 0).data(roles.key(role)); };
        QCOMPARE(at(0, "page").toInt(), int(Page::Live));
        QCOMPARE(at(0, "icon").toString(), u"📺"_s);
        QCOMPARE(at(0, "label").toString(), u"Direct"_s);
        QCOMPARE(at(3, "icon").toString(), u"✉️"_s);
        QCOMPARE(at(6, "page").toInt(), int(Page::Account));
        QCOMPARE(at(6, "label").toString(), u"Mon compte"_s);
    }

    void announcesOnlyNewerVersions_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("update");
        const auto version = [](const char *v) {
            return Reply::bytes(QByteArray("{\"version\":\"") + v + "\"}", "application/json");
        };
        QTest::newRow("1.0.10 after 1.0.0") << version("1.0.10") << true;
        QTest::newRow("2.0") << version("2.0") << true;
        QTest::newRow("same") << version("1.0.0") << false;
        QTest::newRow("older") << version("0.9.9") << false;
        QTest::newRow("empty") << version("") << false;
        QTest::newRow("missing") << Reply::bytes("{}", "application/json") << false;
        QTest::newRow("not json") << Reply::html(u"<p>404</p>"_s) << false;
        // The body decides, not the status: a readable newer version counts even with a 500.
        QTest::newRow("refused, newer") << Reply::bytes("{\"version\":\"9\"}", "application/json", 500) << true;
        // Beyond a few kB it is no manifest, and is not read (nor what it inflates to).
        const QByteArray padded = "{\"version\":\"9\",\"pad\":\"" + QByteArray(64 * 1024, 'x') + "\"}";
        QTest::newRow("64 kB, newer") << Reply::bytes(padded, "application/json") << false;
        // qCompress puts a 4-byte length before the zlib stream; mid(4) removes it, leaving what
        // the "deflate" encoding expects. The 4 MiB of trailing spaces shrink to a few kB on the
        // wire and are valid after JSON, so only the inflated size can cause the refusal.
        QTest::newRow("a deflate bomb, newer")
            << Reply::bytes(qCompress(padded + QByteArray(4 << 20, ' '), 9).mid(4), "application/json")
                   .withHeader("Content-Encoding", "deflate")
            << false;
        // Redirects are followed on the service's own host only.
        const auto movedTo = [this](const QString &host) {
            // Only the host changes; port and path stay. Both names lead to this same machine, so
            // the redirect could be followed in either case and the host's name alone makes the
            // difference.
            QUrl to(t->origin() + manifest);
            to.setHost(host);
            return Reply::bytes({}, "text/plain", 302).withHeader("Location", to.toEncoded());
        };
        QTest::newRow("moved to another host, newer") << movedTo(u"localhost"_s) << false;
        QTest::newRow("moved on the same host, newer") << movedTo(u"127.0.0.1"_s) << true;
    }
    void announcesOnlyNewerVersions()
    {
        QFETCH(Reply, answer);
        QFETCH(bool, update);
        const Reply newer = Reply::bytes("{\"version\":\"9\"}", "application/json");
        // The second answer is for a followed redirect. It also exposes an unwanted second
        // request: a row expecting no update would then find version 9.
        service().script(manifest, {Scripted::with(answer), Scripted::with(newer)});
        AppState app(nullptr);
        // Not an exact count as in startedUp: a followed redirect asks for the same path twice.
        QTRY_VERIFY(!service().requests(manifest).isEmpty());
        QTRY_VERIFY(TestService::clientIdle(app));
        QCOMPARE(app.hasUpdate(), update);
    }

    void comparesVersionsByNumbers_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Parts compare as numbers, 10 above 9; as text, "10" would come before "9".
        QTest::newRow("1.0.10 vs 1.0.9") << u"1.0.10"_s << u"1.0.9"_s << 1;
        QTest::newRow("1.10.0 vs 1.9.3") << u"1.10.0"_s << u"1.9.3"_s << 1;
        QTest::newRow("2.0 vs 1.99") << u"2.0"_s << u"1.99"_s << 1;
        QTest::newRow("equal") << u"1.0.0"_s << u"1.0.0"_s << 0;
        // A missing part is not taken as zero: the shorter version comes first.
        QTest::newRow("prefix first") << u"1.0"_s << u"1.0.0"_s << -1;
        QTest::newRow("empty first") << QString() << u"1"_s << -1;
        QTest::newRow("letters by code") << u"1.0b"_s << u"1.0a"_s << 1;
        // This part has 30 digits, more than a 64-bit integer holds, and must still compare as
        // larger than 99.
        QTest::newRow("huge numbers") << u"1.123456789012345678901234567890"_s << u"1.99"_s << 1;
        QTest::newRow("leading zeros") << u"1.02"_s << u"1.2"_s << 0;
    }
    void comparesVersionsByNumbers()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(AppState::compareVersions(a, b), order);
        // Swapping the arguments must flip the sign, so each row also covers the opposite case.
        QCOMPARE(AppState::compareVersions(b, a), -order);
    }

    void webPagesAreNewEachTime()
    {
        AppState app(nullptr);
        app.openWeb(u"/abonnement/"_s, u"Devenir VIP"_s, false);
        // QPointer turns null when the page is deleted, which the last check relies on.
        QPointer<WebPage> first = app.web();
        QCOMPARE(first->path(), u"/abonnement/"_s);
        QVERIFY(!first->closeOnAccount());
        app.openWeb(u"/abonnement/"_s, u"Devenir VIP"_s, false);
        // The replaced page is still read here, so it has to outlive the call that replaced it and
        // go only once the event loop runs.
        QVERIFY(app.web()->id() != first->id());
        app.closeWeb();
        QVERIFY(!app.web());
        QTRY_VERIFY(!first); // the old pages go
    }

    void signingInEndsAtTheAccountAreaOrHome_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("end");
        QTest::newRow("account") << u"https://x.fr/account/"_s << true;
        QTest::newRow("account page") << u"https://x.fr/account/devices.php?x=1"_s << true;
        QTest::newRow("accounting") << u"https://x.fr/accounting"_s << true;
        QTest::newRow("home") << u"https://x.fr/"_s << true;
        QTest::newRow("index") << u"https://x.fr/index.php?from=login"_s << true;
        // An empty path is not the home page's "/".
        QTest::newRow("no path") << u"https://x.fr"_s << false;
        // The destination travels in the query of the login page itself; only the path is looked
        // at, or signing in would end before it began.
        QTest::newRow("login") << u"https://x.fr/login.php?redirect=%2Faccount%2F"_s << false;
        // "account" counts only at the start of the path.
        QTest::newRow("nested account") << u"https://x.fr/fr/account/"_s << false;
        QTest::newRow("index elsewhere") << u"https://x.fr/blog/index.php"_s << false;
    }
    void signingInEndsAtTheAccountAreaOrHome()
    {
        QFETCH(QString, url);
        QFETCH(bool, end);
        QCOMPARE(WebBox::isEnd(QUrl(url)), end);
    }

    void onlyTheServiceCookiesComeBack()
    {
        Site::setOrigin(u"https://www.velmora.fr"_s);
        // Kept are the host itself (a), its parent domain with or without the leading dot (b, e)
        // and a subdomain (d). The last one begins like the service's host but ends in another
        // domain, so comparing beginnings would let it in.
        const QList<QNetworkCookie> web = {
            cookie("a", u"www.velmora.fr"_s),  cookie("b", u".velmora.fr"_s),
            cookie("c", u"tracker.example"_s), cookie("d", u"cdn.www.velmora.fr"_s),
            cookie("e", u"velmora.fr"_s),      cookie("f", u"www.velmora.example.net"_s)};
        QStringList names;
        for (const QNetworkCookie &c : WebBox::serviceCookies(web))
            names.append(QString::fromLatin1(c.name()));
        QCOMPARE(names, (QStringList{u"a"_s, u"b"_s, u"d"_s, u"e"_s}));
        // The origin is static state: the tests that follow need the test service's again.
        Site::setOrigin(t->origin());
    }

    void presetCookiesForTheServiceHost()
    {
        const QList<QNetworkCookie> preset = WebBox::presetCookies();
        QCOMPARE(preset.size(), 2);
        QCOMPARE(preset[0].name(), "vl_consent");
        QCOMPARE(preset[0].value(), "essential");
        QCOMPARE(preset[1].name(), "vl_app");
        QCOMPARE(preset[1].value(), "1");
        for (const QNetworkCookie &c : preset) {
            QCOMPARE(c.domain(), Site::host());
            QCOMPARE(c.path(), u"/"_s);
            QVERIFY(c.isSecure());
            // Without an expiry date, the cookie lasts only for the web session.
            QVERIFY(c.isSessionCookie());
        }
    }
};

// No test opens a window, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(AppStateTest)
#include "AppStateTest.moc"

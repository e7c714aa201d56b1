#include "AppState.h"
#include "Site.h"
#include "TestService.h"
#include "WebBox.h"

#include <QCoroTask>
#include <QTest>

namespace {
const QString me = u"/api/v1/me.php"_qs;
const QString manifest = u"/app/mac/latest.json"_qs;

QNetworkCookie cookie(const char *name, const QString &domain)
{
    QNetworkCookie c(name, "1");
    c.setDomain(domain);
    return c;
}
} // namespace

class AppStateTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;

    DevService &service() { return t->service(); }
    void noAnswers(const QString &path)
    {
        service().script(path, {Scripted::drop()});
    }
    // The start-up task ends with the manifest check.
    static void startedUp(AppState &app, DevService &service)
    {
        QTRY_COMPARE(service.requests(manifest).size(), 1);
        Q_UNUSED(app);
    }

private Q_SLOTS:
    void initTestCase() { t = std::make_unique<TestService>(); }
    void init() { t->reset(); }

    void startsWithTheMemberThenTheManifestWithoutCookies()
    {
        t->signIn();
        AppState app(nullptr);
        QVERIFY(!app.hasMe());
        QVERIFY(!app.offline());
        QTRY_VERIFY(app.logged());
        QCOMPARE(app.user()[u"pseudo"].s(), u"demo"_qs);
        startedUp(app, service());
        const QList<RecordedRequest> all = service().requests();
        QCOMPARE(all.first().path, me);
        QCOMPARE(all.last().path, manifest);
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
        service().script(me, {});
        app.refresh();
        QTRY_VERIFY(app.hasMe());
        QVERIFY(!app.offline());
        QVERIFY(!app.logged());
    }

    void keepsTheLastMemberWhenTheServiceGoesAway()
    {
        t->signIn();
        AppState app(nullptr);
        QTRY_VERIFY(app.logged());
        noAnswers(me);
        QCoro::waitFor(app.reload());
        QVERIFY(app.logged());
        QVERIFY(!app.offline());
    }

    void loggedReading_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("logged");
        const auto with = [](const char *logged) {
            return Reply::bytes(QByteArray("{\"ok\":true,\"logged\":") + logged + "}", "application/json");
        };
        QTest::newRow("true") << with("true") << true;
        QTest::newRow("1") << with("1") << true;
        QTest::newRow("\"1\"") << with("\"1\"") << true;
        QTest::newRow("false") << with("false") << false;
        QTest::newRow("0") << with("0") << false;
        QTest::newRow("\"0\"") << with("\"0\"") << false;
        QTest::newRow("\"false\"") << with("\"false\"") << false;
        QTest::newRow("missing") << Reply::bytes("{\"ok\":true}", "application/json") << false;
        QTest::newRow("html page") << Reply::html(u"<p>Accueil</p>"_qs) << false;
    }
    void loggedReading()
    {
        QFETCH(Reply, answer);
        QFETCH(bool, logged);
        service().script(me, {Scripted::with(answer)});
        AppState app(nullptr);
        QTRY_VERIFY(app.hasMe());
        QCOMPARE(app.logged(), logged);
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
        QTest::newRow("active as text") << QByteArray("{\"vip\":{\"active\":\"1\"}}") << true;
    }
    void vipReading()
    {
        QFETCH(QByteArray, user);
        QFETCH(bool, vip);
        service().script(me, {Scripted::with(Reply::bytes("{\"logged\":true,\"user\":" + user + "}", "application/json"))});
        AppState app(nullptr);
        QTRY_VERIFY(app.hasMe());
        QCOMPARE(app.vip(), vip);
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
        QTest::newRow("not json") << Reply::html(u"<p>404</p>"_qs) << false;
        QTest::newRow("refused, newer") << Reply::bytes("{\"version\":\"9\"}", "application/json", 500) << true;
    }
    void announcesOnlyNewerVersions()
    {
        QFETCH(Reply, answer);
        QFETCH(bool, update);
        service().script(manifest, {Scripted::with(answer)});
        AppState app(nullptr);
        startedUp(app, service());
        QTRY_COMPARE(app.hasUpdate(), update);
        QTest::qWait(50); // nothing more arrives
        QCOMPARE(app.hasUpdate(), update);
    }

    void comparesVersionsByNumbers_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("1.0.10 vs 1.0.9") << u"1.0.10"_qs << u"1.0.9"_qs << 1;
        QTest::newRow("1.10.0 vs 1.9.3") << u"1.10.0"_qs << u"1.9.3"_qs << 1;
        QTest::newRow("2.0 vs 1.99") << u"2.0"_qs << u"1.99"_qs << 1;
        QTest::newRow("equal") << u"1.0.0"_qs << u"1.0.0"_qs << 0;
        QTest::newRow("prefix first") << u"1.0"_qs << u"1.0.0"_qs << -1;
        QTest::newRow("empty first") << QString() << u"1"_qs << -1;
        QTest::newRow("letters by code") << u"1.0b"_qs << u"1.0a"_qs << 1;
        QTest::newRow("huge numbers") << u"1.123456789012345678901234567890"_qs << u"1.99"_qs << 1;
        QTest::newRow("leading zeros") << u"1.02"_qs << u"1.2"_qs << 0;
    }
    void comparesVersionsByNumbers()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(AppState::compareVersions(a, b), order);
        QCOMPARE(AppState::compareVersions(b, a), -order);
    }

    void webPagesAreNewEachTime()
    {
        AppState app(nullptr);
        app.openWeb(u"/abonnement/"_qs, u"Devenir VIP"_qs, false);
        QPointer<WebPage> first = app.web();
        QCOMPARE(first->path(), u"/abonnement/"_qs);
        QVERIFY(!first->closeOnAccount());
        app.openWeb(u"/abonnement/"_qs, u"Devenir VIP"_qs, false);
        QVERIFY(app.web()->id() != first->id());
        app.closeWeb();
        QVERIFY(!app.web());
        QTRY_VERIFY(!first); // the old pages go
    }

    void signingInEndsAtTheAccountAreaOrHome_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("end");
        QTest::newRow("account") << u"https://x.fr/account/"_qs << true;
        QTest::newRow("account page") << u"https://x.fr/account/devices.php?x=1"_qs << true;
        QTest::newRow("accounting") << u"https://x.fr/accounting"_qs << true;
        QTest::newRow("home") << u"https://x.fr/"_qs << true;
        QTest::newRow("index") << u"https://x.fr/index.php?from=login"_qs << true;
        QTest::newRow("no path") << u"https://x.fr"_qs << false;
        QTest::newRow("login") << u"https://x.fr/login.php?redirect=%2Faccount%2F"_qs << false;
        QTest::newRow("nested account") << u"https://x.fr/fr/account/"_qs << false;
        QTest::newRow("index elsewhere") << u"https://x.fr/blog/index.php"_qs << false;
    }
    void signingInEndsAtTheAccountAreaOrHome()
    {
        QFETCH(QString, url);
        QFETCH(bool, end);
        QCOMPARE(WebBox::isEnd(QUrl(url)), end);
    }

    void onlyTheServiceCookiesComeBack()
    {
        Site::setOrigin(u"https://www.velmora.fr"_qs);
        const QList<QNetworkCookie> web = {cookie("a", u"www.velmora.fr"_qs), cookie("b", u".velmora.fr"_qs),
                                           cookie("c", u"tracker.example"_qs), cookie("d", u"cdn.www.velmora.fr"_qs),
                                           cookie("e", u"velmora.fr"_qs)};
        QStringList names;
        for (const QNetworkCookie &c : WebBox::serviceCookies(web))
            names.append(QString::fromLatin1(c.name()));
        QCOMPARE(names, (QStringList{u"a"_qs, u"d"_qs})); // the word is "www.velmora"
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
            QCOMPARE(c.path(), u"/"_qs);
            QVERIFY(c.isSecure());
            QVERIFY(c.isSessionCookie());
        }
    }
};

QTEST_GUILESS_MAIN(AppStateTest)
#include "AppStateTest.moc"

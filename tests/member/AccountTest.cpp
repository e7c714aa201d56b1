// SPDX-License-Identifier: GPL-3.0-or-later
// The account page's status line, and signing out with the service there and gone.

#include "AccountModel.h"
#include "AppState.h"
#include "CookieJar.h"
#include "Profile.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Checks how AccountModel words a member's plan and how AppState signs out, against the
// development service. The status tests give the model a user object, either written in the row or
// answered by the service, and compare its line. The sign-out tests start from `signedIn`, await
// `leave`, then look in three places: the cookies in memory, the cookie file on disk and the
// requests the service has recorded. Tests that need a member sign in themselves, before anything
// asks who is signed in.
const QString me = u"/api/v1/me.php"_s;
const QString friends = u"/sys/friends.php"_s;

// Reads what is really on disk, not the jar in memory. A file that cannot be opened gives empty
// bytes, so "contains no VLSESS" also holds when there is no file.
QByteArray cookieFile()
{
    QFile f(Profile::file(u"cookies.txt"_s));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class AccountTest : public ServiceFixture
{
    Q_OBJECT

    // A signed-in program whose token for member actions is already fetched.
    std::unique_ptr<AppState> signedIn()
    {
        // The session must exist before AppState is built, as the wait below expects it to find
        // the member. QVERIFY cannot be used in a function that returns a value, so a timeout
        // gives null and the callers check for it.
        t->signIn();
        auto app = std::make_unique<AppState>(nullptr);
        if (!QTest::qWaitFor([&app] { return app->logged(); }, 5000))
            return nullptr;
        QCoro::waitFor(Social::token(false));
        return app;
    }

private Q_SLOTS:
    void initTestCase() { startService(); }
    void init() { freshStart(false); }

    void status_data()
    {
        // Noon, local time, keeps the date well away from midnight, where a change of zone or
        // rounding could show the day before or after.
        const qint64 until = QDateTime(QDate(2031, 12, 31), QTime(12, 0)).toSecsSinceEpoch();
        // Spliced as a bare number after `"until":` in the rows below.
        const QByteArray u = QByteArray::number(until);
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("line");
        QTest::newRow("no vip object") << QByteArray("{}") << u"Compte gratuit"_s;
        // The label is ignored once `active` is false: a lapsed plan reads like none.
        QTest::newRow("inactive") << QByteArray(R"({"vip":{"active":false,"label":"Mensuel"}})") << u"Compte gratuit"_s;
        QTest::newRow("vip until") << QByteArray(R"({"vip":{"active":true,"label":"Mensuel","until":)" + u + "}}")
                                   << u"👑 VIP · Mensuel jusqu'au 31/12/2031"_s;
        // `vip_plus` sits beside the `vip` object, not inside it, and both 1 and "1" are taken as
        // true.
        QTest::newRow("vip+ until") << QByteArray(R"({"vip_plus":1,"vip":{"active":"1","label":"Annuel","until":)" + u
                                                  + "}}")
                                    << u"💎 VIP+ · Annuel jusqu'au 31/12/2031"_s;
        // `permanent` wins over `until`: the date is there and must not be shown.
        QTest::newRow("permanent") << QByteArray(R"({"vip":{"active":true,"label":"À vie","permanent":true,"until":)"
                                                 + u + "}}")
                                   << u"👑 VIP · À vie"_s;
        // A zero means no end date; formatted as a time it would show a day in 1970.
        QTest::newRow("until 0") << QByteArray(R"({"vip":{"active":true,"label":"Offert","until":0}})")
                                 << u"👑 VIP · Offert"_s;
        // Staff is a suffix to the plan, not a plan of its own, so this member still counts as
        // free.
        QTest::newRow("staff") << QByteArray(R"({"staff":true})") << u"Compte gratuit · 🛡 Staff"_s;
    }
    void status()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, line);
        AccountModel m;
        m.setUser(Member::from(J::parse(user)));
        QCOMPARE(m.statusLine(), line);
        // Derived from the expected line: a crown or a diamond at its start marks a paid plan,
        // anything else is free, "Compte gratuit · 🛡 Staff" included.
        QCOMPARE(m.free(), !line.startsWith(u"👑") && !line.startsWith(u"💎"));
    }

    // The service's kinds of account, as the account page reads them.
    void serviceAccounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("begins");
        QTest::addColumn<bool>("dated");
        QTest::newRow("free") << u"free"_s << u"Compte gratuit"_s << false;
        QTest::newRow("vip") << u"vip"_s << u"👑 VIP · Mensuel jusqu'au "_s << true;
        QTest::newRow("vip+") << u"vipplus"_s << u"💎 VIP+ · Mensuel jusqu'au "_s << true;
        QTest::newRow("permanent") << u"permanent"_s << u"👑 VIP · À vie"_s << false;
        QTest::newRow("staff") << u"staff"_s << u"Compte gratuit · 🛡 Staff"_s << false;
    }
    void serviceAccounts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, begins);
        QFETCH(bool, dated);
        t->signIn();
        // The service changes the account of the signed-in session, so this comes after the
        // sign-in and before the member is read below.
        QVERIFY(QCoro::waitFor(Site::api(u"/_dev/account?kind="_s + kind)).ok());
        const Answer a = QCoro::waitFor(Site::api(me));
        AccountModel m;
        m.setUser(Member::from(a.json[u"user"]));
        // The end date is the service's own, so the row holds just the text before it.
        QVERIFY2(m.statusLine().startsWith(begins), qPrintable(m.statusLine()));
        // A slash appears in these lines solely through a date such as 31/12/2031, so it tells
        // whether one follows.
        QCOMPARE(m.statusLine().contains(u'/'), dated);
    }

    void signOut()
    {
        auto app = signedIn();
        QVERIFY(app);
        QCoro::waitFor(app->leave());
        QCOMPARE(service().requests(u"/logout.php"_s).size(), 1);
        // The sign-out request must still carry the session, or the service could not tell which
        // one to end: the cookies are cleared after it, not before.
        QVERIFY(!service().requests(u"/logout.php"_s).first().cookie("VLSESS").isEmpty());
        QVERIFY(Site::cookies().isEmpty());
        QVERIFY(!cookieFile().contains("VLSESS"));
        // `hasMe` and `logged` are separate: the service has answered about the member, and the
        // answer is that nobody is signed in.
        QVERIFY(app->hasMe());
        QVERIFY(!app->logged());
        QVERIFY(!app->signingOut());
        // The last look at the member went out without the session cookie, so the reload came
        // after the cookies were cleared.
        QVERIFY(service().requests(me).last().cookie("VLSESS").isEmpty());
    }

    // The cookies and the token of member actions go all the same; the member shown stays until
    // a reload is answered, as after any reload that fails.
    void signOutWithTheServiceGone()
    {
        auto app = signedIn();
        QVERIFY(app);
        // Puts the jar on disk now, so that the check below proves the cookie was in the file and
        // its later absence means something.
        Site::jar().flush();
        QVERIFY(cookieFile().contains("VLSESS"));
        service().standing(u"/logout.php"_s, Scripted::drop());
        service().standing(me, Scripted::drop());
        // Counted before leaving, so a request to this path made by `leave` or `reload` would also
        // show in the total below.
        const qsizetype tokenFetches = service().requests(friends).size();
        QCoro::waitFor(app->leave());
        QVERIFY(Site::cookies().isEmpty());
        QVERIFY(!cookieFile().contains("VLSESS"));
        QVERIFY(app->logged());
        QVERIFY(!app->offline());
        QVERIFY(!app->user().absent());
        // Lifts the drop for this path alone: the reload is answered, and without a cookie the
        // answer is a signed-out one.
        service().standing(me, std::nullopt);
        QCoro::waitFor(app->reload());
        QVERIFY(!app->logged());
        // The next member action asks for a token again, and the service answers as signed out.
        const Answer a = QCoro::waitFor(Social::post(u"/sys/friends.php"_s, {{u"a"_s, u"add"_s}}));
        // One request in all has reached this path since the count was taken, and the refusal
        // comes back to the caller as a 401.
        QCOMPARE(service().requests(friends).size(), tokenFetches + 1);
        QVERIFY(a.error);
        QCOMPARE(a.error->status, 401);
    }
};

QTEST_MAIN(AccountTest)
#include "AccountTest.moc"

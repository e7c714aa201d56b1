// SPDX-License-Identifier: GPL-3.0-or-later
// Notifications against the development service: the load, the seen post, where a click leads.

#include "NotifsModel.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Runs NotifsModel against the service that the fixture starts, and checks both ends of the
// exchange: the rows and signals on the model's side, the recorded requests on the service's side.
// The load tests need the two together, because the list is fetched from this path and the seen
// keys are posted back to it. Tables of scripted answers cover the loads that must send no post.
// The click tests wait for no answer: they pass an address to open() and count which signals come
// out.
const QString notifs = u"/sys/notifs.php"_s;
} // namespace

class NotifsTest : public ServiceFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startService(); }
    // Qt Test calls this before each test function and again before each row of a data table. The
    // checks that take the first recorded request, or expect no post at all, rely on nothing being
    // left from the row before.
    void init() { freshStart(); }

    // The keys of the notifications that are not sticky, in list order, then the load's token.
    void loadReportsWhatWasSeen()
    {
        NotifsModel m;
        // Attached before the load, so that it watches the rows arrive; in this mode a broken
        // model rule fails the test.
        QAbstractItemModelTester tester(m.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCoro::waitFor(m.load());
        QVERIFY(m.loaded());
        QCOMPARE(m.items()->count(), 4);
        QCOMPARE(cell(m.items(), 0, "line").toString(), u"🎬 Nouveau replay : la soirée d'hier est en ligne."_s);
        QCOMPARE(cell(m.items(), 0, "when").toString(), u"5 min"_s);
        // The seen post goes to the same path, so first() picks the load itself.
        QCOMPARE(service().requests(notifs).first().query, u"pg=app"_s);
        // Nothing is awaited in between: the post must already be recorded when the load's task
        // ends.
        QCOMPARE(posts(notifs).size(), 1);
        // k%5B%5D is the form encoding of k[], repeated once for each key. Four rows give three
        // keys, as the sticky one is left out. The comparison stops at "csrf=", so the token's
        // value is not checked.
        QVERIFY(posts(notifs).first().startsWith("a=seen&k%5B%5D=replay-1&k%5B%5D=dm-1&k%5B%5D=ticket-1&csrf="));
        QCOMPARE(service().notifs().seen(), (QStringList{u"replay-1"_s, u"dm-1"_s, u"ticket-1"_s}));
    }

    void noSeenPost_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("count");
        QTest::newRow("no items") << QByteArray(R"({"items":[],"csrf":"t"})") << true << 0;
        // Key a is not sticky, so there is something to report and only the missing token holds
        // the post back.
        QTest::newRow("no token") << QByteArray(R"({"items":[{"k":"a"},{"k":"b","sticky":0}]})") << true << 2;
        QTest::newRow("empty token") << QByteArray(R"({"items":[{"k":"a"}],"csrf":""})") << true << 1;
        // Here the token is present. No post may go out because both flags count as set, the
        // boolean true as well as the string "1".
        QTest::newRow("all sticky") << QByteArray(
            R"({"items":[{"k":"a","sticky":true},{"k":"b","sticky":"1"}],"csrf":"t"})")
                                    << true << 2;
        QTest::newRow("refused") << QByteArray(R"({"ok":false,"error":"nope"})") << false << 0;
    }
    void noSeenPost()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, loaded);
        QFETCH(int, count);
        service().script(notifs, {jsonOnce(answer)});
        NotifsModel m;
        QCoro::waitFor(m.load());
        QCOMPARE(m.loaded(), loaded);
        QCOMPARE(m.items()->count(), count);
        // A check that nothing was sent proves little if made too early, so a late post is given
        // time to show up first.
        TestService::waitForReplies();
        QVERIFY(posts(notifs).isEmpty());
    }

    void seenFailureIsIgnored()
    {
        // The answers are used in order: the load takes the first and gets its usual four items,
        // the seen post takes the second and loses its connection. Swapped, they would make the
        // load fail instead.
        service().script(notifs, {Scripted::delay(0), Scripted::drop()});
        NotifsModel m;
        QCoro::waitFor(m.load());
        QVERIFY(m.loaded());
        QCOMPARE(m.items()->count(), 4);
        QVERIFY(!posts(notifs).isEmpty());
    }

    void open_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("browser");
        // 0 means that showTicket must not be emitted; an empty string in the columns before says
        // the same of their signals.
        QTest::addColumn<qint64>("ticket");
        const QString o = Site::origin();
        QTest::newRow("friends") << u"/account/amis.php?tab=in"_s << u"messages"_s << QString() << QString()
                                 << qint64(0);
        QTest::newRow("messages") << u"/account/messages.php"_s << u"messages"_s << QString() << QString() << qint64(0);
        QTest::newRow("live") << u"/live.php"_s << u"live"_s << QString() << QString() << qint64(0);
        // A ticket's address gives two signals: showPage with "tickets" and showTicket with 3,
        // read from id=3.
        QTest::newRow("tickets") << u"/account/signalements.php?id=3"_s << u"tickets"_s << QString() << QString()
                                 << qint64(3);
        QTest::newRow("tickets, none named")
            << u"/account/signalements.php"_s << u"tickets"_s << QString() << QString() << qint64(0);
        QTest::newRow("whole replays address")
            << o + u"/replays.php?p=maison&mois=2025-01"_s << u"replays"_s << QString() << QString() << qint64(0);
        // The path is that of the replays, yet /live.php in the query decides. The match therefore
        // covers more than the path, and live is tried before replays; changing that order changes
        // this result.
        QTest::newRow("live before replays")
            << u"/replays.php?from=/live.php"_s << u"live"_s << QString() << QString() << qint64(0);
        QTest::newRow("other page") << u"/abonnement/?src=notif"_s << QString() << u"/abonnement/?src=notif"_s
                                    << QString() << qint64(0);
        // The service's own origin is cut off, while the query and the fragment stay: what remains
        // is /regles.php?v=2#haut.
        QTest::newRow("whole address of the service")
            << o + u"/regles.php?v=2#haut"_s << QString() << u"/regles.php?v=2#haut"_s << QString() << qint64(0);
        QTest::newRow("another site") << u"https://example.org/jeu"_s << QString() << QString()
                                      << u"https://example.org/jeu"_s << qint64(0);
        QTest::newRow("none") << QString() << QString() << QString() << QString() << qint64(0);
    }
    void open()
    {
        QFETCH(QString, href);
        QFETCH(QString, page);
        QFETCH(QString, web);
        QFETCH(QString, browser);
        QFETCH(qint64, ticket);
        NotifsModel m;
        // The spies must exist before open() is called, and the counts are read right after it
        // without waiting, so the signals have to be emitted during the call.
        QSignalSpy tickets(&m, &NotifsModel::showTicket);
        QSignalSpy pages(&m, &NotifsModel::showPage);
        QSignalSpy webs(&m, &NotifsModel::openWeb);
        QSignalSpy browsers(&m, &NotifsModel::openExternally);
        m.open(href);
        QCOMPARE(pages.size(), page.isEmpty() ? 0 : 1);
        QCOMPARE(tickets.size(), ticket ? 1 : 0);
        // first() needs a non-empty list. The count above has already ended the test if an
        // expected signal is absent, and this condition skips the rows that expect none.
        if (ticket)
            QCOMPARE(tickets.first().first().toLongLong(), ticket);
        QCOMPARE(webs.size(), web.isEmpty() ? 0 : 1);
        QCOMPARE(browsers.size(), browser.isEmpty() ? 0 : 1);
        if (!page.isEmpty())
            QCOMPARE(pages.first().first().toString(), page);
        if (!web.isEmpty())
            QCOMPARE(webs.first(), (QVariantList{web, u"Velmora"_s}));
        if (!browser.isEmpty())
            QCOMPARE(browsers.first().first().toUrl(), QUrl(browser));
    }
};

QTEST_MAIN(NotifsTest)
#include "NotifsTest.moc"

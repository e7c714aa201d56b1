// SPDX-License-Identifier: GPL-3.0-or-later
// The sidebar's unread counts against the development service, on the program's clock stepped by
// hand: what each list counts, what arrives later, what is asked for and when, and what is not.

#include "Clock.h"
#include "Profile.h"
#include "ServiceFixture.h"
#include "Site.h"
#include "TicketModel.h"
#include "TicketsModel.h"
#include "UnreadCounts.h"
#include "UnreadMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
const QString dm = u"/sys/dm.php"_s;
const QString notifs = u"/sys/notifs.php"_s;
const QString tickets = u"/api/v1/tickets.php"_s;

// A list answer of `size` rows, each made by `row` from its index.
QByteArray listOf(const QString &key, int size, const std::function<QJsonObject(int)> &row)
{
    QJsonArray rows;
    for (int i = 0; i < size; ++i)
        rows.append(row(i));
    return QJsonDocument(QJsonObject{{u"ok"_s, true}, {key, rows}}).toJson(QJsonDocument::Compact);
}
QByteArray convs(int size, qint64 unread)
{
    return listOf(u"convs"_s, size, [unread](int i) {
        return QJsonObject{{u"id"_s, i + 1},
                           {u"unread"_s, unread},
                           {u"mine"_s, false},
                           {u"last"_s, u"Salut"_s},
                           {u"with"_s, QJsonObject{{u"name"_s, u"M%1"_s.arg(i)}}}};
    });
}
QByteArray notifKeys(int size, const QString &prefix)
{
    return listOf(u"items"_s, size, [&prefix](int i) {
        return QJsonObject{{u"k"_s, QString(prefix + QString::number(i))}, {u"text"_s, u"Nouveau"_s}};
    });
}
QByteArray ticketStatuses(int size, const QString &status)
{
    return listOf(u"tickets"_s, size, [&status](int i) {
        return QJsonObject{{u"id"_s, i + 1}, {u"status_label"_s, status}, {u"subject"_s, u"Sujet"_s}};
    });
}
} // namespace

class UnreadCountsTest : public ServiceFixture
{
    Q_OBJECT
    qsizetype asked(const QString &path, const QString &method = u"GET"_s)
    {
        const QList<RecordedRequest> requests = service().requests(path);
        return std::count_if(requests.begin(), requests.end(),
                             [&](const RecordedRequest &r) { return r.method == method; });
    }
    void arrive(const QString &query) { QVERIFY(service().arrive(QUrlQuery(query))); }
    // Signed in on the live page, with the first reading of every list done.
    void signInAndRead(UnreadCounts &counts)
    {
        counts.setSignedIn(true);
        QTRY_VERIFY(asked(dm) == 1 && asked(notifs) == 1 && asked(tickets) == 1);
        QTRY_COMPARE(counts.messages(), 2); // nothing else has answered yet when this one has
        QTRY_COMPARE(counts.notifs(), 4);
    }

    // The three lists' loops read, then sleep a poll's period: the clock is stepped only once
    // each is asleep, or a loop still reading would start its sleep after the step and miss it.
    // A request on its way sleeps too, until its deadline: none may be left.
    static void allAsleep() { QTRY_VERIFY(TestService::clientIdle() && Clock::instance().sleeping() == 3); }

private Q_SLOTS:
    void initTestCase() { startService(Time::Manual); }
    void init()
    {
        freshStart();
        QFile::remove(Profile::file(u"unread.ini"_s));
    }

    // Messages add up the conversations' own counts, notifications count the keys this profile
    // has not shown, tickets those whose status is not the one the member last saw. Nothing of
    // what was there at sign-in is told as news, and nothing is reported to the service as seen.
    void countsFromEachList()
    {
        UnreadMemory::setShownNotifs({u"replay-1"_s, u"gone-long-ago"_s});
        UnreadMemory::setTicketStatus(1, u"Ouvert"_s); // opened before the staff answered
        UnreadCounts counts(nullptr);
        QSignalSpy arrived(&counts, &UnreadCounts::arrived);
        counts.setSignedIn(true);
        QTRY_COMPARE(counts.messages(), 2);
        QTRY_COMPARE(counts.notifs(), 3);
        QTRY_COMPARE(counts.tickets(), 1);
        QCOMPARE(counts.byPage(), (QList<int>{0, 0, 0, 2, 3, 1, 0}));
        QVERIFY(arrived.isEmpty());
        QCOMPARE(asked(notifs, u"POST"_s), 0);
        QVERIFY(service().notifs().seen().isEmpty());
        // Every call carries the program's identity, as all of them do.
        for (const QString &path : {dm, notifs, tickets})
            QCOMPARE(service().requests(path).front().header("X-VL-App"), Site::appId().toUtf8());
        // A ticket first listed is taken as seen: ticket 2 was never opened and does not count.
        QCOMPARE(UnreadMemory::tickets().value(2).status, u"Résolu"_s);
    }

    // What arrives afterwards is counted at the next poll, a minute later, and told once.
    void arrivalsAreCountedAndTold()
    {
        UnreadCounts counts(nullptr);
        QSignalSpy arrived(&counts, &UnreadCounts::arrived);
        signInAndRead(counts);
        QTRY_COMPARE(asked(tickets), 1);
        arrive(u"what=message"_s);
        arrive(u"what=notif"_s);
        arrive(u"what=ticket&id=1&status=closed"_s);

        allAsleep();
        Clock::instance().advance(UnreadCounts::pollMs - 1);
        TestService::waitForReplies();
        QCOMPARE(asked(dm), 1);
        Clock::instance().advance(1);
        QTRY_COMPARE(counts.messages(), 3);
        QTRY_COMPARE(counts.notifs(), 5);
        QTRY_COMPARE(counts.tickets(), 1);
        QCOMPARE(arrived.size(), 3);
        QHash<QString, UnreadAlert> told;
        for (const QList<QVariant> &signal : arrived) {
            const auto alert = signal.front().value<UnreadAlert>();
            told.insert(alert.key.section(u':', 0, 0), alert);
        }
        QCOMPARE(told[u"conv"_s].title, u"Nouveau message de Max"_s);
        QCOMPARE(told[u"conv"_s].body, u"Tu es là ? Le direct commence, viens voir !"_s); // its first line
        QCOMPARE(told[u"conv"_s].page, Page::Messages);
        QCOMPARE(told[u"conv"_s].item, 1LL);
        QCOMPARE(told[u"conv"_s].name, u"Max"_s);
        QCOMPARE(told[u"notif"_s].title, u"Lou t'a ajouté à ses amis."_s);
        QCOMPARE(told[u"notif"_s].page, Page::Notifs);
        QCOMPARE(told[u"ticket"_s].title, u"Réponse du support"_s);
        QCOMPARE(told[u"ticket"_s].body, u"Le direct se coupe toutes les 5 minutes"_s);
        QCOMPARE(told[u"ticket"_s].item, 1LL);
        QCOMPARE(told[u"ticket"_s].page, Page::Tickets);

        // A poll that brings nothing new tells nothing.
        allAsleep();
        Clock::instance().advance(UnreadCounts::pollMs);
        QTRY_COMPARE(asked(dm), 3);
        QTRY_COMPARE(asked(tickets), 3);
        QCOMPARE(arrived.size(), 3);
        QCOMPARE(asked(notifs, u"POST"_s), 0);
    }

    // The page shown asks for its own list: the counts leave that one alone, and read it again
    // as soon as the member leaves the page.
    void shownPageIsNotPolled()
    {
        UnreadCounts counts(nullptr);
        QSignalSpy arrived(&counts, &UnreadCounts::arrived);
        counts.setShownPage(Page::Messages);
        counts.setSignedIn(true);
        QTRY_COMPARE(counts.notifs(), 4);
        QTRY_COMPARE(asked(tickets), 1); // the tickets as they stand are the ones seen
        // Each poll brings something new, so that the test sees it was read before the next.
        for (int poll = 1; poll <= 3; ++poll) {
            arrive(u"what=notif"_s);
            arrive(u"what=ticket&id=1"_s);
            allAsleep();
            Clock::instance().advance(UnreadCounts::pollMs);
            QTRY_COMPARE(counts.notifs(), 4 + poll);
            QTRY_COMPARE(arrived.size(), 2 * poll);
            QCOMPARE(counts.tickets(), 1);
        }
        QCOMPARE(asked(notifs), 4);
        QCOMPARE(asked(tickets), 4);
        QCOMPARE(asked(dm), 0);
        QCOMPARE(counts.messages(), 0);

        counts.setShownPage(Page::Live);
        QTRY_COMPARE(counts.messages(), 2);
        QCOMPARE(asked(dm), 1);
        QCOMPARE(asked(notifs), 4); // leaving another page asks for nothing more
    }

    // A staff message on a ticket whose status stays "answered" is news as a new status is. Once
    // the member had the ticket open it no longer counts; nor does the member's own answer there.
    void aStaffMessageCountsWhateverTheStatus()
    {
        UnreadCounts counts(nullptr);
        QSignalSpy arrived(&counts, &UnreadCounts::arrived);
        signInAndRead(counts);
        QCOMPARE(counts.tickets(), 0);
        arrive(u"what=ticket&id=1&status=answered"_s);
        allAsleep();
        Clock::instance().advance(UnreadCounts::pollMs);
        QTRY_COMPARE(counts.tickets(), 1);
        QCOMPARE(arrived.size(), 1);
        const auto alert = arrived.front().front().value<UnreadAlert>();
        QCOMPARE(alert.key, u"ticket:1"_s);
        QCOMPARE(alert.item, 1LL);

        // The member opens it on the tickets page.
        counts.setShownPage(Page::Tickets);
        TicketsModel list;
        list.start();
        QTRY_VERIFY(list.loaded());
        list.setOpen(1);
        counts.ticketSeen(1); // as the page says once it shows the ticket
        QCOMPARE(counts.tickets(), 0);
        const qsizetype read = asked(tickets);
        counts.setShownPage(Page::Live); // read again on leaving the page
        QTRY_VERIFY(asked(tickets) > read && TestService::clientIdle());
        QCOMPARE(counts.tickets(), 0);
        QCOMPARE(arrived.size(), 1);

        // Open, the ticket tells when the staff writes again (the page reads its list again then),
        // and the member answers there: the list read after the answer is what the member saw.
        counts.setShownPage(Page::Tickets);
        TicketModel one;
        one.setProperty("ticket", 1);
        QSignalSpy replied(&one, &TicketModel::replied);
        QSignalSpy grew(&one, &TicketModel::grew);
        one.start();
        QTRY_VERIFY(one.canReply());
        arrive(u"what=ticket&id=1&status=answered"_s);
        QTRY_VERIFY(TestService::clientIdle() && Clock::instance().sleeping() == 4); // the lists' and the ticket's
        Clock::instance().advance(TicketModel::reloadMs);
        QTRY_COMPARE(grew.size(), 1);
        one.reply(u"C'est revenu ce soir."_s, {});
        QTRY_COMPARE(replied.size(), 1);
        const qsizetype listLoads = asked(tickets);
        list.reload(); // as the page does after an answer
        QTRY_VERIFY(asked(tickets) > listLoads && TestService::clientIdle());
        const J row = list.tickets()->items().front();
        QCOMPARE(row[u"id"].i(), 1LL); // the newest first
        QCOMPARE(UnreadMemory::tickets().value(1).updated, row[u"updated_at"].i());
        one.stop();
    }

    // A failed poll keeps the counts and tells nothing; the next one catches up.
    void failuresKeepTheCounts()
    {
        UnreadCounts counts(nullptr);
        QSignalSpy arrived(&counts, &UnreadCounts::arrived);
        signInAndRead(counts);
        arrive(u"what=message"_s);
        service().script(dm, {Scripted::with(Reply::error(500, u"down"_s))});
        service().standing(notifs, Scripted::drop());
        allAsleep();
        Clock::instance().advance(UnreadCounts::pollMs);
        QTRY_VERIFY(asked(dm) == 2 && asked(notifs) >= 2);
        allAsleep(); // the failures are taken in
        QCOMPARE(counts.messages(), 2);
        QCOMPARE(counts.notifs(), 4);
        QVERIFY(arrived.isEmpty());
        service().standing(notifs, std::nullopt);
        allAsleep();
        Clock::instance().advance(UnreadCounts::pollMs);
        QTRY_COMPARE(counts.messages(), 3);
        QCOMPARE(arrived.size(), 1);
    }

    // Huge lists, read at sign-in and again at the next poll with everything new: a few arrivals
    // are told one by one and the rest in one summary, the count saturates, and the profile
    // remembers only the first notifications and tickets.
    void hugeListsAreBounded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("summary");
        QTest::newRow("3,000 conversations × 1,000,000 unread")
            << dm << convs(3'000, 0) << convs(3'000, 1'000'000) << UnreadMemory::maxCount
            << u"Nouveaux messages dans 2997 autres conversations"_s;
        QTest::newRow("20,000 new notification keys")
            << notifs << notifKeys(0, {}) << notifKeys(20'000, u"k"_s) << int(UnreadMemory::maxNotifs)
            << u"%1 autres nouvelles notifications"_s.arg(UnreadMemory::maxNotifs - 3);
        QTest::newRow("20,000 tickets whose status changed")
            << tickets << ticketStatuses(20'000, u"Ouvert"_s) << ticketStatuses(20'000, u"Répondu"_s)
            << int(UnreadMemory::maxTickets)
            << u"Le support a répondu sur %1 autres tickets"_s.arg(UnreadMemory::maxTickets - 3);
    }
    void hugeListsAreBounded()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, then);
        QFETCH(int, count);
        QFETCH(QString, summary);
        const auto listed = [&] { return path == dm ? 0 : path == notifs ? 1 : 2; };
        UnreadCounts counts(nullptr);
        const auto countOf = [&] { return std::array{counts.messages(), counts.notifs(), counts.tickets()}[listed()]; };
        QSignalSpy arrived(&counts, &UnreadCounts::arrived);
        service().standing(path, Scripted::with(Reply::bytes(first, "application/json")));
        counts.setSignedIn(true);
        QTRY_COMPARE(asked(path), 1);
        allAsleep();
        service().standing(path, Scripted::with(Reply::bytes(then, "application/json")));
        Clock::instance().advance(UnreadCounts::pollMs);
        QTRY_COMPARE(countOf(), count);
        QCOMPARE(arrived.size(), UnreadCounts::maxToldPerPoll + 1);
        QCOMPARE(arrived.back().front().value<UnreadAlert>().title, summary);
        QVERIFY(QFileInfo(Profile::file(u"unread.ini"_s)).size() <= UnreadMemory::maxBytes);
        service().standing(path, std::nullopt);
    }

    // Signing out stops every poll and clears the counts; signing in again starts afresh, and
    // what was there then is no news.
    void signOutStopsIt()
    {
        UnreadCounts counts(nullptr);
        QSignalSpy arrived(&counts, &UnreadCounts::arrived);
        signInAndRead(counts);
        counts.setSignedIn(false);
        QCOMPARE(counts.byPage(), QList<int>(7, 0));
        service().clearRequests();
        arrive(u"what=message"_s);
        Clock::instance().advance(3 * UnreadCounts::pollMs);
        TestService::waitForReplies();
        QVERIFY(service().requests().isEmpty());
        QCOMPARE(Clock::instance().nextWakeMs(), -1);

        counts.setSignedIn(true);
        QTRY_COMPARE(counts.messages(), 3);
        QVERIFY(arrived.isEmpty());
    }
};

QTEST_GUILESS_MAIN(UnreadCountsTest)
#include "UnreadCountsTest.moc"

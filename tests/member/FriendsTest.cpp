// SPDX-License-Identifier: GPL-3.0-or-later
// The friends panel against the development service: the lists, add, accept, decline.

#include "FriendsModel.h"
#include "ServiceFixture.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Drives FriendsModel against the development service and compares its two lists, its count and
// its status line. The lists are read with GET and the actions are posted to the same path, so the
// tests tell them apart by method or by the number of requests. After an action, answered well or
// not, the model reads the lists again. Each test makes its own model, and `init` gives it a fresh
// start before that.
const QString friends = u"/sys/friends.php"_s;
} // namespace

class FriendsTest : public ServiceFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startService(); }
    void init() { freshStart(); }

    void loads()
    {
        FriendsModel m;
        // Both testers are attached before the first load, so the rows it inserts are checked
        // against Qt's model rules; a breach fails the test.
        QAbstractItemModelTester requests(m.requests(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester list(m.friends(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCoro::waitFor(m.load());
        // The count covers friends alone: Lou's pending request is not in it.
        QCOMPARE(m.count(), 2);
        QCOMPARE(m.limit(), 100);
        QCOMPARE(column(m.requests(), "name"), QStringList{u"Lou"_s});
        QCOMPARE(column(m.friends(), "name"), (QStringList{u"Max"_s, u"Zoé"_s}));
        QCOMPARE(cell(m.friends(), 0, "online").toBool(), true);
        QCOMPARE(cell(m.friends(), 1, "online").toBool(), false);
        // A failed load keeps what was shown.
        service().standing(friends, Scripted::drop());
        // The drop stands for the path rather than for one answer, so a request sent again would
        // fail too.
        QCoro::waitFor(m.load());
        QCOMPARE(m.listLoad()->failure(), u"Vérifie ta connexion, puis réessaie."_s);
        QCOMPARE(m.count(), 2);
    }

    void add_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent"); // after the token; empty: nothing sent
        // The literal is cut in two because a hex escape takes all the hex digits that follow:
        // joined, the final "a" would be read as part of \xa9.
        QTest::newRow("outer blanks") << u" \tLéa  "_s
                                      << QByteArray("a=add&to=L\xc3\xa9"
                                                    "a");
        // Trimming touches the ends alone; the space between the names is sent as %20.
        QTest::newRow("inner space kept") << u"Anne Marie"_s << QByteArray("a=add&to=Anne%20Marie");
        QTest::newRow("blanks only") << u"  \t "_s << QByteArray();
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void add()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        FriendsModel m;
        // Not awaited, unlike `act` elsewhere: the checks below have to wait for its effects.
        m.add(typed);
        if (sent.isEmpty()) {
            // That something was not sent cannot be polled for, so the test first gives a stray
            // request the time to arrive.
            TestService::waitForReplies();
            QVERIFY(service().requests(friends).isEmpty());
            return;
        }
        QTRY_COMPARE(posts(friends).size(), 1);
        // The token comes first and its value is not known here, so the body is checked from both
        // ends.
        QVERIFY(posts(friends).first().startsWith("csrf="));
        QVERIFY(posts(friends).first().endsWith(sent));
        QTRY_VERIFY(m.status().startsWith(u"Demande envoyée à "_s));
        // The post came last a moment ago; a GET in its place means the reload has followed.
        QTRY_COMPARE(service().requests(friends).last().method, u"GET"_s); // the lists reload
    }

    void acceptAndDecline()
    {
        FriendsModel m;
        QCoro::waitFor(m.load());
        // 7 is Lou's id: the request leaves one list and its name joins the other.
        QCoro::waitFor(m.act(u"accept"_s, {{u"uid"_s, u"7"_s}}));
        QCOMPARE(m.status(), u"Lou fait maintenant partie de tes amis."_s);
        QVERIFY(posts(friends).last().endsWith("&a=accept&uid=7"));
        QCOMPARE(m.requests()->count(), 0);
        // Lou comes after Zoé, so the list is not in alphabetical order.
        QCOMPARE(column(m.friends(), "name"), (QStringList{u"Max"_s, u"Zoé"_s, u"Lou"_s}));
        QCOMPARE(m.count(), 3);
        // Lou's request is gone: the service refuses, the line says so and the lists reload.
        const qsizetype before = service().requests(friends).size();
        QCoro::waitFor(m.act(u"decline"_s, {{u"uid"_s, u"7"_s}}));
        QCOMPARE(m.status(), u"Cette demande n'existe plus."_s);
        // Two more: the refused post and one reload. A token fetched again on this path would make
        // it three.
        QCOMPARE(service().requests(friends).size(), before + 2);
    }

    void statusLine_data()
    {
        QTest::addColumn<QList<Scripted>>("answers");
        QTest::addColumn<QString>("status");
        // An answer with no message must empty the line, not leave the previous action's words
        // there.
        QTest::newRow("no msg clears") << QList<Scripted>{Scripted::with(Reply::json(QJsonObject{{u"ok"_s, true}}))}
                                       << QString();
        QTest::newRow("refused with a message")
            << QList<Scripted>{Scripted::with(Reply::error(400, u"full"_s, u"Ta liste d'amis est pleine."_s))}
            << u"Ta liste d'amis est pleine."_s;
        QTest::newRow("no answer") << QList<Scripted>{Scripted::drop()} << u"Vérifie ta connexion, puis réessaie."_s;
    }
    void statusLine()
    {
        QFETCH(QList<Scripted>, answers);
        QFETCH(QString, status);
        FriendsModel m;
        // Leaves a text in the status line first, answered by the service itself, so that the row
        // expecting an empty line has something to clear. The scripted answers are set after it,
        // or this call would use them up.
        QCoro::waitFor(m.act(u"add"_s, {{u"to"_s, u"Max"_s}}));
        QVERIFY(!m.status().isEmpty());
        // The script covers the post; the reload behind it finds the script used up and gets the
        // service's own lists. One drop is enough to make the post fail.
        service().script(friends, answers);
        QCoro::waitFor(m.act(u"add"_s, {{u"to"_s, u"Max"_s}}));
        QCOMPARE(m.status(), status);
        QCOMPARE(m.count(), 2); // reloaded all the same
    }
};

QTEST_MAIN(FriendsTest)
#include "FriendsTest.moc"

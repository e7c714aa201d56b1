// SPDX-License-Identifier: GPL-3.0-or-later
// Direct messages against the development service, on the program's clock stepped by hand: the
// conversation list and its poll, finding a member, a thread and its poll, send, block, report.

#include "Clock.h"
#include "MessagesModel.h"
#include "ServiceFixture.h"
#include "ThreadModel.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// Drives MessagesModel (the conversation list and the search for a member) and ThreadModel (one
// conversation) against the development service. Time stands still unless a test advances the
// clock, so a poll happens exactly when asked for. The usual path is to start or load a model,
// wait until it has taken in the answer, advance by a poll's period, then compare the rows and the
// recorded requests. Lists and threads are read with GET and actions are posted, all to one path,
// so `queries` separates them by method.
const QString dm = u"/sys/dm.php"_s;
} // namespace

class MessagesTest : public ServiceFixture
{
    Q_OBJECT
    QStringList queries(const QString &method = u"GET"_s)
    {
        // A GET gives its query whole. A post's body is cut after its first "&", which drops the
        // leading token: its value changes and could not be compared.
        QStringList out;
        for (const RecordedRequest &r : service().requests(dm)) {
            if (r.method == method)
                out.append(method == u"GET" ? r.query : QString::fromUtf8(r.body.mid(r.body.indexOf('&') + 1)));
        }
        return out;
    }
    // A shown list reads, then sleeps a poll's period: asleep again, it has taken in the answer.
    // A request on its way sleeps too, until its deadline: none may be left.
    static void asleep() { QTRY_VERIFY(TestService::clientIdle() && Clock::instance().sleeping() == 1); }

private Q_SLOTS:
    // With the clock in manual mode the polls wait for `advance`; in real time the request counts
    // below would depend on the machine's speed.
    void initTestCase() { startService(Time::Manual); }
    void init() { freshStart(); }

    void listIsPolledWhileShown()
    {
        MessagesModel m;
        QAbstractItemModelTester tester(m.convs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.start();
        QTRY_COMPARE(m.convs()->count(), 2);
        // The number in brackets is the count of unread messages; Zoé has none, so her title is
        // bare.
        QCOMPARE(column(m.convs(), "title"), (QStringList{u"Max  (2)"_s, u"Zoé"_s}));
        QCOMPARE(column(m.convs(), "preview"),
                 (QStringList{u"Je t'envoie le bon lien tout à l'heure."_s, u"Toi : Merci pour l'invitation !"_s}));
        QCOMPARE(cell(m.convs(), 0, "conv").toLongLong(), 1LL);

        // A poll that brings nothing new touches no row.
        QSignalSpy changed(m.convs(), &QAbstractItemModel::dataChanged);
        // Made once the first rows are in, so the spies see nothing but what the polls do.
        QSignalSpy inserted(m.convs(), &QAbstractItemModel::rowsInserted);
        // The model must be asleep before the clock moves. If it were still reading, its sleep
        // would start from the advanced time and the poll would come later than expected.
        asleep();
        // One millisecond short of the period: no request may go out. The single millisecond added
        // below makes it due.
        Clock::instance().advance(MessagesModel::listPollMs - 1);
        TestService::waitForReplies();
        QCOMPARE(queries().size(), 1);
        Clock::instance().advance(1);
        QTRY_COMPARE(queries().size(), 2);
        asleep();
        QCOMPARE(changed.size() + inserted.size(), 0);

        // A failed poll keeps the list; stopping ends the polls.
        service().standing(dm, Scripted::drop());
        Clock::instance().advance(MessagesModel::listPollMs);
        // More than two, not exactly three, because a dropped read may be sent again.
        QTRY_VERIFY(queries().size() > 2);
        asleep();
        QCOMPARE(m.convs()->count(), 2);
        service().standing(dm, std::nullopt);
        // Taken after the resends have ended, so any later request would have to come from a poll
        // that survived `stop`.
        const qsizetype polled = queries().size();
        m.stop();
        Clock::instance().advance(3 * MessagesModel::listPollMs);
        TestService::waitForReplies();
        QCOMPARE(queries().size(), polled);
    }

    // Opening a conversation clears its count in the list at once, and what the page leaves unread
    // (for the sidebar); the next reload agrees.
    void openingReadsTheConversation()
    {
        MessagesModel m;
        QSignalSpy told(&m, &MessagesModel::unreadChanged);
        m.start();
        QTRY_COMPARE(m.convs()->count(), 2);
        QCOMPARE(m.unread(), 2);
        // Compared after `select` to show that the count is cleared locally, without asking for
        // the list again.
        const auto lists = queries().size();
        m.select(1, u"Max"_s);
        QCOMPARE(column(m.convs(), "title"), (QStringList{u"Max"_s, u"Zoé"_s}));
        QCOMPARE(m.unread(), 0);
        // Told twice: when the list arrived with 2 unread, and when opening Max's conversation
        // brought that to 0.
        QCOMPARE(told.size(), 2);
        QCOMPARE(queries().size(), lists);
        m.stop();
    }

    // A conversation opened before the list arrives (a clicked desktop notification opens the page
    // with it), or that gets a message while it is on screen: the list shows it read.
    void theOpenConversationStaysRead()
    {
        MessagesModel m;
        m.start();
        // No event has been processed since `start`, so the list's answer cannot have arrived: the
        // selection comes first and must be applied to the rows when they come.
        m.select(1, u"Max"_s);
        QTRY_COMPARE(m.convs()->count(), 2);
        QCOMPARE(column(m.convs(), "title"), (QStringList{u"Max"_s, u"Zoé"_s}));
        QCOMPARE(m.unread(), 0);
        asleep();
        QVERIFY(service().arrive(QUrlQuery(u"what=message"_s)));
        Clock::instance().advance(MessagesModel::listPollMs);
        // The new preview proves that the poll has been taken in. Without this wait, the title
        // without a count could simply be the old one.
        QTRY_VERIFY(cell(m.convs(), 0, "preview").toString().startsWith(u"Tu es là ?"_s));
        QCOMPARE(column(m.convs(), "title"), (QStringList{u"Max"_s, u"Zoé"_s}));
        QCOMPARE(m.unread(), 0);
        m.stop();
    }

    void cleanPseudo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("clean");
        QTest::newRow("at sign and blanks") << u" \t@Zoé  "_s << u"Zoé"_s;
        // At signs are removed wherever they stand, not just in front.
        QTest::newRow("inner at signs") << u"a@b@"_s << u"ab"_s;
        QTest::newRow("inner space kept") << u" Anne Marie "_s << u"Anne Marie"_s;
        // Removing the sign leaves " Zoé", so the blanks have to be trimmed after the signs, not
        // before.
        QTest::newRow("blank after the at sign") << u"@ Zoé"_s << u"Zoé"_s;
        QTest::newRow("only blanks and at signs") << u" @ @@\t"_s << QString();
        QTest::newRow("empty") << u"@@"_s << QString();
    }
    void cleanPseudo()
    {
        QFETCH(QString, typed);
        QFETCH(QString, clean);
        QCOMPARE(MessagesModel::cleanPseudo(typed), clean);
    }

    void find_data()
    {
        QTest::addColumn<QList<Scripted>>("answers"); // empty: the service's own
        QTest::addColumn<bool>("down");               // every request dropped, resends included
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<qint64>("conv");
        QTest::addColumn<QString>("note");
        const QList<Scripted> own;
        // The name is matched without regard to case: "max" finds Max's conversation, number 1.
        QTest::newRow("existing") << own << false << u"@max "_s << true << qint64(1) << QString();
        // Selected with number 0: the member can be written to, but the conversation has not
        // begun.
        QTest::newRow("new, can") << own << false << u"Lou"_s << true << qint64(0) << QString();
        QTest::newRow("refused with why")
            << own << false << u"Nina"_s << false << qint64(0) << u"Nina n'accepte que les messages de ses amis."_s;
        // A conversation that exists opens even when `can` is false, and the `why` is not shown.
        QTest::newRow("can't but existing") << QList<Scripted>{jsonOnce(R"({"can":false,"conv":42,"why":"Non."})")}
                                            << false << u"Zoé"_s << true << qint64(42) << QString();
        // The string "0" counts as no conversation, and an empty `why` gives way to a general
        // sentence.
        QTest::newRow("can't, no why") << QList<Scripted>{jsonOnce(R"({"can":false,"conv":"0","why":""})")} << false
                                       << u"Zoé"_s << false << qint64(0)
                                       << u"Tu ne peux pas lui écrire pour le moment."_s;
        QTest::newRow("unknown member") << own << false << u"Personne"_s << false << qint64(0)
                                        << u"Aucun membre ne porte ce pseudo."_s;
        // One scripted drop would not do here: a read sent again would get the service's real
        // answer.
        QTest::newRow("no answer") << own << true << u"Max"_s << false << qint64(0)
                                   << u"Vérifie ta connexion, puis réessaie."_s;
    }
    void find()
    {
        QFETCH(QList<Scripted>, answers);
        QFETCH(bool, down);
        QFETCH(QString, typed);
        QFETCH(bool, selected);
        QFETCH(qint64, conv);
        QFETCH(QString, note);
        service().script(dm, answers);
        if (down)
            service().standing(dm, Scripted::drop());
        MessagesModel m;
        // Puts the friends panel on screen first, so that the check below can tell a search that
        // opened a conversation from one that left the page alone.
        m.showFriends();
        QSignalSpy opened(&m, &MessagesModel::opened);
        QCoro::waitFor(m.open(typed));
        QCOMPARE(m.selected(), selected);
        QCOMPARE(m.conv(), conv);
        QCOMPARE(m.note(), note);
        QCOMPARE(opened.size(), selected ? 1 : 0);
        QCOMPARE(m.friends(), !selected); // a refusal changes nothing else
        if (selected)
            QCOMPARE(m.name(), MessagesModel::cleanPseudo(typed));
    }

    void findSendsTheBarePseudonym()
    {
        MessagesModel m;
        QCoro::waitFor(m.open(u" @Zoé\t"_s));
        QCOMPARE(queries(), QStringList{u"a=who&p=Zo%C3%A9"_s});
        // Nothing is left of this name once cleaned, so no request goes out and the count stays at
        // one.
        QCoro::waitFor(m.open(u" @ "_s));
        QCOMPARE(queries().size(), 1);
    }

    // Ids already received, repeated or out of order, are skipped.
    void threadTakesOnlyNewerIds()
    {
        ThreadModel m;
        QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setConv(9);
        // Traced from 0: 3 is taken, 1 is skipped, 5 is taken, the second 5 and the "4" are
        // skipped. What is left is "c" and "e", and 5 is the next starting point. The second
        // answer repeats 5 with another text, which is ignored, and adds 6.
        service().script(dm,
                         {jsonOnce(R"({"msgs":[{"id":3,"body":"c"},{"id":1,"body":"a"},{"id":5,"body":"e"},)"
                                   R"({"id":5,"body":"E"},{"id":"4","body":"d"}]})"),
                          jsonOnce(R"({"msgs":[{"id":5,"body":"changed"},{"id":6,"deleted":1,"body":"f"}]})")});
        QCoro::waitFor(m.load());
        QCOMPARE(column(m.msgs(), "text"), (QStringList{u"c"_s, u"e"_s}));
        QCOMPARE(m.since(), qint64(5));
        QCoro::waitFor(m.load());
        // Message 5 keeps its first text, and a deleted message shows a fixed notice in place of
        // its body.
        QCOMPARE(column(m.msgs(), "text"), (QStringList{u"c"_s, u"e"_s, u"Message supprimé"_s}));
        QCOMPARE(queries(), (QStringList{u"a=thread&c=9&since=0"_s, u"a=thread&c=9&since=5"_s}));
    }

    void threadIsPolledWhileShown()
    {
        ThreadModel m;
        m.setConv(1);
        m.start();
        QTRY_COMPARE(m.msgs()->count(), 4);
        QCOMPARE(column(m.msgs(), "text").at(2), u"Message supprimé"_s);
        QCOMPARE(cell(m.msgs(), 1, "mine").toBool(), true);
        Clock::instance().advance(ThreadModel::pollMs);
        QTRY_COMPARE(queries().size(), 2);
        // The poll asks from the highest id received, 5, not from the number of rows, which is 4.
        QCOMPARE(queries().last(), u"a=thread&c=1&since=5"_s);
        m.stop();
        Clock::instance().advance(4 * ThreadModel::pollMs);
        TestService::waitForReplies();
        QCOMPARE(queries().size(), 2);
    }

    // A conversation not begun asks nothing, posts `to` with the name, then polls by its number.
    void newConversation()
    {
        ThreadModel m;
        // No number is set, so the name is the sole thing that says whom the conversation is with.
        m.setProperty("name", u"Lou"_s);
        m.start();
        Clock::instance().advance(2 * ThreadModel::pollMs);
        TestService::waitForReplies();
        QVERIFY(service().requests(dm).isEmpty());
        QSignalSpy sent(&m, &ThreadModel::sent);
        QCoro::waitFor(m.post(u"  Salut Lou ! \t"_s));
        QCOMPARE(sent.size(), 1);
        // The text is trimmed before it is sent. With no number yet, the member is named in `to`.
        QCOMPARE(queries(u"POST"_s), QStringList{u"a=send&to=Lou&body=Salut%20Lou%20%21&kind=text"_s});
        // The number comes from the service's answer to the post, and later posts use it as `c` in
        // place of the name.
        QCOMPARE(m.conv(), qint64(3));
        // The clock has not moved since the post: the model reads the thread at once after
        // sending, and the new message comes in through that read.
        QCOMPARE(queries(), QStringList{u"a=thread&c=3&since=0"_s});
        QCOMPARE(column(m.msgs(), "text"), QStringList{u"Salut Lou !"_s});
        QCoro::waitFor(m.post(u"Encore"_s));
        QCOMPARE(queries(u"POST"_s).last(), u"a=send&c=3&body=Encore&kind=text"_s);
        QCOMPARE(m.msgs()->count(), 2);
    }

    void sendFailureKeepsTheText()
    {
        ThreadModel m;
        m.setConv(1);
        QSignalSpy sent(&m, &ThreadModel::sent);
        // A single drop makes the send fail, so the post is not sent again by itself; a silent
        // second attempt could deliver the message twice.
        service().script(dm, {Scripted::drop()});
        QCoro::waitFor(m.post(u"Coucou"_s));
        QCOMPARE(m.status(), u"Message non envoyé : Vérifie ta connexion, puis réessaie."_s);
        QCoro::waitFor(m.post(u"   "_s));
        // Neither the failed text nor the blank one is announced as sent, so a listener that
        // empties the input on this signal would keep what was typed.
        QCOMPARE(sent.size(), 0);
        // The script is used up and the service answers: the same text goes through and the
        // earlier failure leaves the status line.
        QCoro::waitFor(m.post(u"Coucou"_s));
        QCOMPARE(m.status(), QString());
        QCOMPARE(sent.size(), 1);
    }

    // Max answers a moment after the member writes; the service is told to let that moment pass.
    void friendAnswers()
    {
        ThreadModel m;
        m.setConv(1);
        QCoro::waitFor(m.post(u"On se voit au live ?"_s));
        // The four messages the conversation starts with, and the one just sent.
        QCOMPARE(m.msgs()->count(), 5);
        service().hurry();
        QCoro::waitFor(m.load());
        QCOMPARE(column(m.msgs(), "text").last(), u"Bien reçu : « On se voit au live ? » 😉"_s);
        // Index 5 is the sixth row: Max's answer, which came with the load above.
        QCOMPARE(cell(m.msgs(), 5, "mine").toBool(), false);
    }

    void actions_data()
    {
        QTest::addColumn<qint64>("conv");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<Scripted>>("answers");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("blocked"); // the conversation then shows it is blocked
        // An empty script: the service gives its own answer.
        const QList<Scripted> own;
        QTest::newRow("block") << qint64(1) << u"block"_s << own << u"a=block&c=1"_s << u"Max est bloqué."_s << true;
        QTest::newRow("report") << qint64(2) << u"report"_s << own
                                << u"a=report&c=2&reason=Signalé%20depuis%20l%27appli%20Mac"_s
                                << u"Signalement envoyé, merci."_s << false;
        // An answer without a message still gets a status, a general one, and the block counts as
        // done.
        QTest::newRow("no msg") << qint64(1) << u"block"_s << QList<Scripted>{jsonOnce(R"({"ok":true})")}
                                << u"a=block&c=1"_s << u"C'est fait."_s << true;
        // The service knows no conversation 77. Its refusal is shown, and the conversation must
        // not appear blocked.
        QTest::newRow("refused") << qint64(77) << u"block"_s << own << u"a=block&c=77"_s
                                 << u"Conversation introuvable."_s << false;
        // A conversation not begun has nothing to block or report; the empty `posted` marks these
        // rows as sending nothing.
        QTest::newRow("block, not begun") << qint64(0) << u"block"_s << own << QString() << QString() << false;
        QTest::newRow("report, not begun") << qint64(0) << u"report"_s << own << QString() << QString() << false;
    }
    void actions()
    {
        QFETCH(qint64, conv);
        QFETCH(QString, action);
        QFETCH(QList<Scripted>, answers);
        QFETCH(QString, posted);
        QFETCH(QString, status);
        QFETCH(bool, blocked);
        ThreadModel m;
        m.setConv(conv);
        // Fetched beforehand, so that the action invoked below finds its token ready.
        QCoro::waitFor(Social::token(false));
        service().script(dm, answers);
        // The row's action is the name of the method to call. The call does not wait for the
        // answer, which is why the status below is polled for.
        QMetaObject::invokeMethod(&m, action.toLatin1().constData());
        if (posted.isEmpty()) {
            TestService::waitForReplies();
            QVERIFY(service().requests(dm).isEmpty());
            QVERIFY(!m.blocked());
            return;
        }
        QTRY_COMPARE(m.status(), status);
        QCOMPARE(queries(u"POST"_s), QStringList{posted});
        // Checked after the status has settled, because the flag depends on how the service
        // answered, not on the request having been made.
        QCOMPARE(m.blocked(), blocked);
    }
};

QTEST_MAIN(MessagesTest)
#include "MessagesTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// What the member does in the chat (send, commands, games, polls, reactions, the draw, reports) against
// the development service's chat, and the texts it shows or sends: announcements, the input's limits.

#include "Cells.h"
#include "ChatFixture.h"
#include "SafeMarkdown.h"

#include <QTextBlock>
#include <QTextDocument>

using namespace ChatTesting;

// Drives a ChatModel action by action against the development service and checks both ends: the
// request the service recorded, and the status, options and choices the model then shows. The
// service's state is set through steer, and the model learns of it at its next poll, so the order
// is steer, poll, compare. Coroutines are run to their end with waitFor before anything is
// compared. The last tables need no service state: they give texts to ChatMessages, SafeMarkdown
// and the static functions of ChatModel.
class ChatActionsTest : public ChatFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startService(Time::Manual); }
    // Qt Test calls this before each test function and, where there is a table, before each of its
    // rows.
    void init() { fresh(); }

    void gameStampResetsAnswered()
    {
        auto m = started();
        QVERIFY(m);
        // The tester watches the choices through every change below, from three rows to none, and
        // turns a wrong model signal into a test failure.
        QAbstractItemModelTester choices(m->gameChoices(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(!m->game().absent());
        QCOMPARE(column(m->gameChoices(), "label"), (QStringList{u"A. Hugo"_s, u"B. Léa"_s, u"C. Inès"_s}));
        QCOMPARE(column(m->gameChoices(), "key"), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCoro::waitFor(m->answer(u"B"_s));
        QCOMPARE(m->status(), u"Bonne réponse !"_s);
        QVERIFY(m->answered());
        // This poll brings back the game already answered. If any poll reset the flag, the member
        // could answer the same game again.
        QCoro::waitFor(m->poll(Tasks::Token()));
        QVERIFY(m->answered()); // the same game
        // The new quiz is known to the model only once it polls; until then the old answer still
        // stands.
        steer(R"({"game":"quiz"})");
        QCoro::waitFor(m->poll(Tasks::Token()));
        QVERIFY(!m->answered());
        QCoro::waitFor(m->answer(u"A"_s));
        QCOMPARE(m->status(), u"Mauvaise réponse…"_s);
        steer(R"({"game":null})");
        QCoro::waitFor(m->poll(Tasks::Token()));
        QCOMPARE(m->status(), QString()); // what was said of the answer went with its game
        QVERIFY(m->game().absent());
        QCOMPARE(m->gameChoices()->count(), 0);
        QCOMPARE(m->gameStarted(), 0);
        QVERIFY(!m->answered());
    }

    // Every action: its keys as sent, and the status it leaves.
    void actions_data()
    {
        QTest::addColumn<QString>("action");
        // These keys serve twice: the action's arguments are read from them, and they are the body
        // the service must have received.
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("requests"); // the action's, and the fetch after it
        QTest::newRow("send") << u"send"_s << QJsonObject{{u"message"_s, u"salut"_s}, {u"reply_to"_s, 3}} << QString()
                              << 2;
        // The single space must reach the service as it is, for the recorded body is compared with
        // these keys; the refusal shown is the service's answer.
        QTest::newRow("send refused") << u"send"_s << QJsonObject{{u"message"_s, u" "_s}, {u"reply_to"_s, 0}}
                                      << u"Message non envoyé : Message vide."_s << 1;
        QTest::newRow("command") << u"command"_s << QJsonObject{{u"message"_s, u"/hype"_s}, {u"reply_to"_s, 0}}
                                 << u"⚡ Hype envoyée, merci !"_s << 2;
        QTest::newRow("command refused") << u"command"_s << QJsonObject{{u"message"_s, u"/zz"_s}, {u"reply_to"_s, 0}}
                                         << u"Commande inconnue."_s << 1;
        QTest::newRow("answer") << u"quiz_answer"_s << QJsonObject{{u"answer"_s, u"B"_s}} << u"Bonne réponse !"_s << 2;
        QTest::newRow("vote") << u"poll_vote"_s << QJsonObject{{u"opt"_s, 1}} << QString() << 1;
        QTest::newRow("vote refused") << u"poll_vote"_s << QJsonObject{{u"opt"_s, 9}} << u"Option inconnue."_s << 1;
        QTest::newRow("react") << u"react"_s << QJsonObject{{u"msg_id"_s, 2}, {u"emoji"_s, u"🔥"_s}} << QString() << 2;
        QTest::newRow("draw") << u"vipcode"_s << QJsonObject{{u"code"_s, u"VIP-3F2A9C"_s}} << u"🎁 Tu participes !"_s
                              << 1;
        QTest::newRow("draw refused") << u"vipcode"_s << QJsonObject{{u"code"_s, u"VIP-000000"_s}}
                                      << u"Code invalide ou concours terminé."_s << 1;
        // Only msg_id is passed to report(), so the reason is a text the model adds by itself.
        QTest::newRow("report") << u"report"_s
                                << QJsonObject{{u"msg_id"_s, 2}, {u"reason"_s, u"Signalé depuis l'appli Mac"_s}}
                                << u"Merci, le message a été signalé à la modération."_s << 1;
    }
    void actions()
    {
        QFETCH(QString, action);
        QFETCH(QJsonObject, keys);
        // Gives the react and report rows the message 2 they name.
        steer(R"({"say":{"id":2,"pseudo":"Lou","message":"coucou"}})");
        ChatModel m; // no loops: only the action's own requests
        // The number of requests so far is also the index of the next one, so at(before) below is
        // the action's own request and not a fetch that follows it.
        const qsizetype before = t->service().requests(chatPath).size();
        if (action == u"send")
            QCoro::waitFor(m.send(keys[u"message"].toString(), keys[u"reply_to"].toInteger()));
        else if (action == u"command")
            QCoro::waitFor(m.command(keys[u"message"].toString()));
        else if (action == u"quiz_answer")
            QCoro::waitFor(m.answer(keys[u"answer"].toString()));
        else if (action == u"poll_vote")
            QCoro::waitFor(m.vote(keys[u"opt"].toInteger()));
        else if (action == u"react")
            QCoro::waitFor(m.react(keys[u"msg_id"].toInteger(), keys[u"emoji"].toString()));
        else if (action == u"vipcode")
            QCoro::waitFor(m.enterDraw(keys[u"code"].toString()));
        else
            QCoro::waitFor(m.report(keys[u"msg_id"].toInteger()));
        QTEST(m.status(), "status");
        const RecordedRequest r = t->service().requests(chatPath).at(before);
        QJsonObject expected = keys;
        // A command has no action of its own on the wire: it is posted as a send, with the
        // reply_to of 0 that its row lists.
        expected.insert(u"action"_s, action == u"command" ? u"send"_s : action);
        // Whole objects are compared, so a reaction that carried a channel would fail just as
        // another action without one would.
        if (action != u"react")
            expected.insert(u"channel"_s, u"pub"_s);
        QCOMPARE(QJsonDocument::fromJson(r.body).object(), expected);
        // Accepted sends, commands, answers and reactions fetch after (and that fetch's
        // announcements may fetch again); nothing else fetches.
        QFETCH(int, requests);
        QCOMPARE(count(u"fetch"_s) > 0, requests == 2);
    }

    void voteShowsResults()
    {
        ChatModel m;
        QCoro::waitFor(m.poll(Tasks::Token()));
        QCOMPARE(m.pollOptions(), (QStringList{u"Léa"_s, u"Hugo"_s, u"Inès"_s}));
        // Options count from 0, so 1 is Hugo, the one ticked below. The shares add up to 52 + 34 +
        // 13 = 99: they are not adjusted to reach 100.
        QCoro::waitFor(m.vote(1));
        QCOMPARE(m.pollOptions(), (QStringList{u"Léa  52 %"_s, u"✔ Hugo  34 %"_s, u"Inès  13 %"_s}));
    }

    // A fetch asked before the vote and answered after it does not take the results away.
    void voteOutlivesAnEarlierFetch()
    {
        ChatModel m;
        QCoro::waitFor(m.poll(Tasks::Token()));
        // A copy of the poll as the model holds it before voting, so the late reply carries no
        // results.
        const QByteArray before = QJsonDocument(QJsonObject{{u"ok"_s, true}, {u"cpoll"_s, m.poll_().value()}}).toJson();
        t->service().script(chatPath, {Scripted::with(Reply::bytes(before, "application/json"), 500)});
        const qsizetype asked = t->service().requests(chatPath).size();
        QCoro::Task<> fetch = m.poll(Tasks::Token());
        // The task runs as soon as it is created, but its request must have reached the service
        // before the vote is sent; otherwise the vote could come first and the overlap would not
        // be tested.
        QTRY_COMPARE(t->service().requests(chatPath).size(), asked + 1);
        QCoro::waitFor(m.vote(1));
        // The late reply has to be taken in before the options are compared. A task can only be
        // moved, and waiting here also ends it before the model it uses goes away.
        QCoro::waitFor(std::move(fetch));
        QCOMPARE(m.pollOptions(), (QStringList{u"Léa  52 %"_s, u"✔ Hugo  34 %"_s, u"Inès  13 %"_s}));
    }

    // Announcements: no picture from anywhere, raw HTML shown as text, code and links as written;
    // the draw code and its words.
    void announcements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("plain"); // what shows, "" when only the two rules above matter
        QTest::addColumn<QString>("link");  // then the one link it holds, if any
        // A picture becomes the sign 🖼 and its alternative text, linked to the picture's address,
        // so that nothing is fetched to show it.
        QTest::newRow("image") << u"**Concours VIP** ![pub](http://127.0.0.1:9/x.png) VIP-3F2A9C"_s << u"VIP-3F2A9C"_s
                               << u"Concours VIP 🖼 pub VIP-3F2A9C"_s << u"http://127.0.0.1:9/x.png"_s;
        // The backslash makes the exclamation mark plain text, so what follows is an ordinary link
        // and must not turn into a picture.
        QTest::newRow("escaped image") << u"\\![a](http://127.0.0.1:9/x.png)"_s << QString() << QString() << QString();
        QTest::newRow("reference image") << u"![a][r]\n\n[r]: http://127.0.0.1:9/x.png"_s << QString() << QString()
                                         << QString();
        // The words of the draw are there, but the code is in small letters and so is not taken as
        // one.
        QTest::newRow("html image") << u"Concours VIP <img src=\"http://127.0.0.1:9/x.png\"> vip-3f2a9c"_s << QString()
                                    << u"Concours VIP <img src=\"http://127.0.0.1:9/x.png\"> vip-3f2a9c"_s << QString();
        QTest::newRow("raw html") << u"<b>gras</b> <a href=\"http://127.0.0.1:9/\">x</a>"_s << QString()
                                  << u"<b>gras</b> <a href=\"http://127.0.0.1:9/\">x</a>"_s << QString();
        QTest::newRow("code span") << u"Tape `a<b && c>d` puis *entrée*"_s << QString()
                                   << u"Tape a<b && c>d puis entrée"_s << QString();
        QTest::newRow("autolink") << u"Règles : <https://velmora.fr/regles?a=1&b=2>"_s << QString()
                                  << u"Règles : https://velmora.fr/regles?a=1&b=2"_s
                                  << u"https://velmora.fr/regles?a=1&b=2"_s;
        QTest::newRow("code without the words") << u"Gagne avec VIP-3F2A9C"_s << QString() << QString() << QString();
        QTest::newRow("code not hexadecimal") << u"Concours VIP : VIP-3F2A9G"_s << QString() << QString() << QString();
    }
    void announcements()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, link);
        QTEST(ChatMessages::drawCode(text), "code");
        QTextDocument document;
        document.setHtml(SafeMarkdown::html(text)); // as a rich text item reads it
        QStringList links;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // A fragment is a run of text with one format, so going through them all meets each
            // picture and each link.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QVERIFY2(!it.fragment().charFormat().isImageFormat(), qPrintable(document.toPlainText()));
                if (it.fragment().charFormat().isAnchor())
                    links.append(it.fragment().charFormat().anchorHref());
            }
        }
        // U+FFFC is the character a QTextDocument holds in place of an embedded object, so this
        // also catches a picture by its trace in the text.
        QVERIFY(!document.toPlainText().contains(u"\uFFFC"_s));
        if (!plain.isEmpty()) {
            QCOMPARE(document.toPlainText(), plain);
            // The plain version must read exactly as the rendered one does.
            QCOMPARE(SafeMarkdown::plain(text), plain);
            QCOMPARE(links, link.isEmpty() ? QStringList() : QStringList{link});
        }
    }

    void sendable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("maxLen");
        QTest::addColumn<QString>("sent");
        QTest::newRow("spaces only") << u"  \t "_s << 200LL << QString();
        // Trimming from the end stops at the line break: the space after it goes, the break and
        // the space before it stay.
        QTest::newRow("trimmed, not line breaks") << u"\t a b \n "_s << 200LL << u"a b \n"_s;
        QTest::newRow("250 to 200") << QString(250, u'x') << 200LL << QString(200, u'x');
        // The limit counts characters as the reader sees them: the thumb and its skin tone are two
        // code points but count as one, so a, b and the thumb make 3.
        QTest::newRow("emoji at the cut") << u"ab👍🏽c"_s << 3LL << u"ab👍🏽"_s;
        QTest::newRow("flag at the cut") << u"a🇫🇷🇧🇪"_s << 2LL << u"a🇫🇷"_s;
    }
    void sendable()
    {
        QFETCH(QString, text);
        QFETCH(qint64, maxLen);
        QTEST(ChatModel::sendable(text, maxLen), "sent");
    }

    // An edit past the limit takes only what fits of what it brought, wherever it was made.
    void fitted_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qint64>("maxLen");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("within") << u"ab"_s << u"abc"_s << 3LL << u"abc"_s;
        QTest::newRow("typed at the end") << u"abc"_s << u"abcd"_s << 3LL << u"abc"_s;
        // The text is full, so the X has no room. Cutting the end instead would give "abX" and
        // lose the c that was there before.
        QTest::newRow("typed in the middle") << u"abc"_s << u"abXc"_s << 3LL << u"abc"_s;
        // The a and b kept from before take 2 of the 4 places, which leaves room for X and Y but
        // not Z.
        QTest::newRow("pasted, part fits") << u"ab"_s << u"aXYZb"_s << 4LL << u"aXYb"_s;
        QTest::newRow("emoji kept whole") << u"ab"_s << u"ab👍🏽👍🏽"_s << 3LL << u"ab👍🏽"_s;
        // Both thumbs begin with the same UTF-16 unit, so comparing the texts unit by unit would
        // split the pair. The new thumb takes the one free place and the b is left out.
        QTest::newRow("one emoji for another") << u"a👍"_s << u"a👎b"_s << 2LL << u"a👎"_s;
        QTest::newRow("539 pasted") << QString() << QString(539, u'y') << 200LL << QString(200, u'y');
        // The edit brought nothing, yet the text is over the limit, so here the end is cut.
        QTest::newRow("limit went down") << u"abcdef"_s << u"abcdef"_s << 4LL << u"abcd"_s;
    }
    void fitted()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(qint64, maxLen);
        QTEST(ChatModel::fitted(before, after, maxLen), "fitted");
    }
};

// QTextDocument needs the fonts of a GUI application, which the guiless main would not give.
QTEST_MAIN(ChatActionsTest)
#include "ChatActionsTest.moc"

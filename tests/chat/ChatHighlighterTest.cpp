// SPDX-License-Identifier: GPL-3.0-or-later
// How a message reads for the member: mentions, watched words and ignored authors.

#include "ChatHighlighter.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

using Mark = ChatHighlighter::Mark;
// Checks how chat messages are judged for one member, on hand-built JSON objects with no service
// or chat model behind them. The tests go from the parts to the whole: the folded form of a text,
// the search for a term in a text, then the verdict that weighs author, role, quote and text
// together. Each row of the verdict table gets a new highlighter set up before it judges, so no
// row depends on another. Mark is declared as a metatype because that table carries it in a
// column.
Q_DECLARE_METATYPE(ChatHighlighter::Mark)

class ChatHighlighterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accent") << u"Zoé"_s << u"zoe"_s;
        QTest::newRow("capitals") << u"ZOÉ"_s << u"zoe"_s;
        // Here the accent is U+0301, a combining mark after a plain e: four code units fold to the
        // three of "zoe".
        QTest::newRow("composed apart") << u"Zoe\u0301"_s << u"zoe"_s;
        QTest::newRow("cedilla and diaeresis") << u"FRANÇOIS Noël"_s << u"francois noel"_s;
        // The emoji lies outside the basic plane, so folding must leave both halves of its
        // surrogate pair in place.
        QTest::newRow("emoji kept") << u"🔥Léa"_s << u"🔥lea"_s;
    }
    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(ChatHighlighter::fold(text), folded);
    }

    // The member is "Zoé", watches "quiz" (with a notification) and "Léo" (without), ignores "Tom".
    void judge_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<Mark>("mark");
        QTest::addColumn<bool>("notify");
        // The fixed keys are inserted last, so they win over the same keys in `more`, which serves
        // for role, type and reply fields.
        const auto from = [](const QString &pseudo, const QString &text, QJsonObject more = {}) {
            more.insert(u"id"_s, 1);
            more.insert(u"pseudo"_s, pseudo);
            more.insert(u"message"_s, text);
            return more;
        };
        // An id of 0 stands for a message that answers nothing, even with a quoted pseudo present.
        const auto answering = [](const QString &pseudo, qint64 id, const QString &excerpt = {}) {
            return QJsonObject{{u"reply_to"_s, id}, {u"reply_pseudo"_s, pseudo}, {u"reply_excerpt"_s, excerpt}};
        };
        const QJsonObject mod{{u"role"_s, u"mod"_s}};
        const QJsonObject admin{{u"role"_s, u"admin"_s}};
        QTest::newRow("plain") << from(u"Max"_s, u"salut tout le monde"_s) << Mark::None << false;
        QTest::newRow("named") << from(u"Max"_s, u"salut Zoé !"_s) << Mark::Mention << true;
        QTest::newRow("without accent") << from(u"Max"_s, u"zoe tu es là ?"_s) << Mark::Mention << true;
        QTest::newRow("in capitals") << from(u"Max"_s, u"BRAVO ZOÉ"_s) << Mark::Mention << true;
        QTest::newRow("accent composed apart") << from(u"Max"_s, u"merci Zoe\u0301"_s) << Mark::Mention << true;
        QTest::newRow("at sign") << from(u"Max"_s, u"@zoe regarde"_s) << Mark::Mention << true;
        // Only the character touching the name counts: "@" is no word character, so the letters
        // before it don't matter.
        QTest::newRow("at sign glued") << from(u"Max"_s, u"coucou@Zoé"_s) << Mark::Mention << true;
        QTest::newRow("punctuation around") << from(u"Max"_s, u"(zoé), viens"_s) << Mark::Mention << true;
        QTest::newRow("at the end") << from(u"Max"_s, u"bonne nuit zoe"_s) << Mark::Mention << true;
        QTest::newRow("inside a word") << from(u"Max"_s, u"les zoeurs"_s) << Mark::None << false;
        QTest::newRow("word before it") << from(u"Max"_s, u"mazoe"_s) << Mark::None << false;
        QTest::newRow("digits touch it") << from(u"Max"_s, u"zoe2 est là"_s) << Mark::None << false;
        QTest::newRow("underscore touches it") << from(u"Max"_s, u"zoe_fan"_s) << Mark::None << false;
        // The search must go on after a failed hit: "zoe" at 0 runs into "l", while the one at 11
        // ends the text.
        QTest::newRow("second occurrence whole") << from(u"Max"_s, u"zoeline et zoe"_s) << Mark::Mention << true;
        QTest::newRow("own message") << from(u"Zoé"_s, u"moi c'est Zoé"_s) << Mark::None << false;
        // The author is matched in folded form too: "ZOE" is the member "Zoé".
        QTest::newRow("own message, other case") << from(u"ZOE"_s, u"zoe ici"_s) << Mark::None << false;
        QTest::newRow("own message, watched word") << from(u"zoé"_s, u"le quiz !"_s) << Mark::None << false;
        // The text names nobody; the quoted pseudo with a nonzero `reply_to` makes the mention.
        QTest::newRow("answer to the member")
            << from(u"Max"_s, u"d'accord"_s, answering(u"Zoé"_s, 5)) << Mark::Mention << true;
        QTest::newRow("named only in the quote")
            << from(u"Max"_s, u"d'accord"_s, answering(u"Léa"_s, 5, u"zoé arrive"_s)) << Mark::None << false;
        QTest::newRow("quote without reply_to")
            << from(u"Max"_s, u"ok"_s, answering(u"Zoé"_s, 0)) << Mark::None << false;
        QTest::newRow("watched word") << from(u"Max"_s, u"le QUIZ commence"_s) << Mark::Word << true;
        // "leo" matches the watched "Léo", whose flag is false: the mark is set without a
        // notification.
        QTest::newRow("watched word, no notification") << from(u"Max"_s, u"leo est sorti"_s) << Mark::Word << false;
        QTest::newRow("watched word inside another") << from(u"Max"_s, u"quizz"_s) << Mark::None << false;
        QTest::newRow("mention before word") << from(u"Max"_s, u"zoe, le quiz"_s) << Mark::Mention << true;
        // The text holds both the name and a watched word, yet ignoring the author comes first.
        QTest::newRow("ignored author") << from(u"Tom"_s, u"zoé le quiz"_s) << Mark::Hidden << false;
        QTest::newRow("ignored author, other case") << from(u"TOM"_s, u"salut"_s) << Mark::Hidden << false;
        // The role lifts the ignoring, and the text is then judged as usual.
        QTest::newRow("ignored moderator shows") << from(u"Tom"_s, u"zoé du calme"_s, mod) << Mark::Mention << true;
        QTest::newRow("ignored staff shows") << from(u"Tom"_s, u"règles"_s, admin) << Mark::None << false;
        // The type outweighs both the ignored author and the name in the text: neither Hidden nor
        // Mention.
        QTest::newRow("announcement") << from(u"Tom"_s, u"Zoé"_s, {{u"type"_s, u"system"_s}}) << Mark::None << false;
        QTest::newRow("no pseudo") << QJsonObject{{u"id"_s, 1}, {u"message"_s, u"zoé"_s}} << Mark::Mention << true;
    }
    void judge()
    {
        QFETCH(QJsonObject, message);
        QFETCH(Mark, mark);
        QFETCH(bool, notify);
        ChatHighlighter h;
        h.setMe(u"Zoé"_s);
        h.setWatched({{u"quiz"_s, true}, {u"Léo"_s, false}});
        h.setIgnored({u"Tom"_s});
        const ChatHighlighter::Verdict verdict = h.judge(J(message));
        QCOMPARE(verdict.mark, mark);
        QCOMPARE(verdict.notify, notify);
    }

    // Before the start-up answer names the member, nothing is a mention; words still match.
    void noPseudoYet()
    {
        ChatHighlighter h;
        h.setWatched({{u"quiz"_s, false}});
        // With the name still empty, a bare "@" must not pass for a mention of it.
        const QJsonObject quiz{{u"id"_s, 1}, {u"pseudo"_s, u"Max"_s}, {u"message"_s, u"@ le quiz"_s}};
        QCOMPARE(h.judge(J(quiz)).mark, Mark::Word);
        const QJsonObject anonymous{{u"id"_s, 2}, {u"pseudo"_s, u""_s}, {u"message"_s, u"salut"_s}};
        QCOMPARE(h.judge(J(anonymous)).mark, Mark::None);
    }

    // A watched term that starts or ends with a sign matches where the sign is.
    void termsWithSigns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("holds");
        QTest::newRow("sign at the end") << u"on aime le c++ ici"_s << u"c++"_s << true;
        // A term's edge needs a word boundary only where it is a letter, digit or underscore: "+"
        // may touch "1", whereas "zoe2" is refused for "zoe".
        QTest::newRow("sign glued after") << u"c++11"_s << u"c++"_s << true;
        QTest::newRow("letter before") << u"abc++"_s << u"c++"_s << false;
        QTest::newRow("two words") << u"la maison des secrets"_s << u"maison des"_s << true;
        // An empty string is found at every position, so it has to be refused explicitly.
        QTest::newRow("empty term") << u"rien"_s << QString() << false;
    }
    void termsWithSigns()
    {
        QFETCH(QString, text);
        QFETCH(QString, term);
        QFETCH(bool, holds);
        // The rows are already lower case and without accents, so they don't show whether this
        // call folds its arguments.
        QCOMPARE(ChatHighlighter::holds(text, term), holds);
    }
};

QTEST_GUILESS_MAIN(ChatHighlighterTest)
#include "ChatHighlighterTest.moc"

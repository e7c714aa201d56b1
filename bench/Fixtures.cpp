// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// A tiny fixed-seed generator: the fixture must not change between runs or machines.
class Dice
{
public:
    // Xorshift step: each shift and XOR can be undone, so a non-zero state never becomes zero. The
    // seed must therefore stay non-zero, since a zero state would return zero for good.
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Gives 0 to n - 1, so n must be above zero. The remainder is taken unsigned because half of
    // the 32-bit draws would be negative as an int and would give negative indexes.
    int below(int n) { return int(next() % std::uint32_t(n)); }

private:
    std::uint32_t m_state = 0x9E3779B9u;
};

// The elements are pointers to zero-terminated literals, so names of different lengths share one
// array and fromUtf16 finds each end by itself. The array's size feeds the draws: adding or
// removing an entry changes the messages generated.
constexpr std::array pseudos{
    u"Mélanie_75", u"Jérôme",      u"léa.dubois", u"Zoé🌸",  u"FrançoisDu13", u"Gaëlle",    u"NoéLaFusée", u"chloé_b",
    u"Maël",       u"Hélène-Côte", u"titouan",    u"Inès💫", u"Benoît",       u"Anaïs_vip", u"Loïc",
};

// Two of these hold escaped quotes or a line break, so that the JSON body has escapes to decode as
// well as accents and emoji.
constexpr std::array texts{
    u"Coucou tout le monde ! 😘",
    u"Quelqu'un sait à quelle heure commence l'émission ce soir ?",
    u"Trop bien la scène d'hier, j'ai ri pendant 10 minutes 😂😂",
    u"Franchement Mélissa a été géniale dans l'épreuve, elle mérite de rester 👏",
    u"Ça recommence… encore une dispute dans la cuisine 🙄",
    u"Bonne nuit à tous, à demain pour le prime ❤️",
    u"Vous avez vu le \"confessionnal\" de Kévin ? Il a tout avoué 😳",
    u"Qui vote pour Théo cette semaine ? Moi je suis team Élodie !!!",
    u"Le son coupe chez vous aussi ? J'ai relancé deux fois.",
    u"Énorme fou rire dans le jardin 🤣 je n'en peux plus",
    u"Merci la modération pour le ménage 🙏",
    u"Ils vont où là ? La porte du sas est ouverte…",
    u"GG à ceux qui ont trouvé le mot secret 🎉",
    u"Première fois que je regarde en direct, c'est fou l'ambiance ici !",
    u"Je suis d'accord avec toi, il exagère un peu 😅\nMais bon c'est le jeu.",
    u"Ptdr la tête de Noémie quand elle a vu le gâteau 🎂",
    u"Quelqu'un a le lien du replay d'hier soir ? https://www.velmora.fr/replays/",
    u"Allez les filles, on lâche rien 💪💪",
};

constexpr std::array colors{u"#e67e22", u"#3498db", u"#9b59b6", u"#1abc9c", u"#e74c3c", u"#f1c40f"};
constexpr std::array reactions{u"❤️", u"😂", u"👏", u"😮", u"🔥"};

// Builds one message from the next draws of the shared dice. Any draw added, removed or moved
// shifts all the values that follow, in this message and the later ones.
QJsonObject message(Dice &dice, int index)
{
    const int uid = 1000 + dice.below(90000);
    const int who = dice.below(int(pseudos.size()));
    const bool vip = dice.below(4) == 0;

    QJsonObject reacted;
    // Zero to three draws. The emoji is the key, so drawing one twice overwrites its count and the
    // object ends up with fewer entries than draws.
    const int reactionCount = dice.below(4);
    for (int r = 0; r < reactionCount; ++r)
        reacted.insert(QString::fromUtf16(reactions[size_t(dice.below(int(reactions.size())))]), 1 + dice.below(40));

    // Ids rise by one with the index. Times rise strictly too: message 0 falls in 1765870000 to
    // 1765870006 and message 1 starts at 1765870007 at the earliest. "reply_to" starts as null, so
    // the key is present even in a message that answers nothing.
    QJsonObject m{
        {u"id"_s, 4815162 + index},
        // The service sends some ids as text; the reader must take both.
        {u"uid"_s, dice.below(3) == 0 ? QJsonValue(QString::number(uid)) : QJsonValue(uid)},
        {u"pseudo"_s, QString::fromUtf16(pseudos[size_t(who)])},
        {u"avatar"_s,
         u"/uploads/avatars/%1_%2.jpg?v=%3"_s.arg(uid)
             .arg(dice.next(), 8, 16, QLatin1Char('0'))
             .arg(1 + dice.below(9))},
        {u"txt"_s, QString::fromUtf16(texts[size_t(dice.below(int(texts.size())))])},
        {u"ts"_s, 1765870000 + index * 7 + dice.below(7)},
        {u"vip"_s, vip},
        {u"mod"_s, dice.below(20) == 0 ? 1 : 0},
        {u"color"_s, QString::fromUtf16(colors[size_t(dice.below(int(colors.size())))])},
        {u"room"_s, u"live-2"_s},
        {u"reactions"_s, reacted},
        {u"reply_to"_s, QJsonValue(QJsonValue::Null)},
        {u"badges"_s, vip ? QJsonArray{u"vip"_s, u"fidèle"_s} : QJsonArray{}},
        {u"edited"_s, false},
    };
    // The first message has nothing before it to answer, and the test on index also keeps below()
    // from being called with zero. The target is drawn among the indexes already used, so a reply
    // points to an older id of the same answer. The insert replaces the null set above.
    if (index > 0 && dice.below(5) == 0)
        m.insert(u"reply_to"_s,
                 QJsonObject{{u"id"_s, 4815162 + dice.below(index)},
                             {u"pseudo"_s, QString::fromUtf16(pseudos[size_t(dice.below(int(pseudos.size())))])}});
    return m;
}

} // namespace

namespace Fixtures {

QByteArray chatAnswer(int count)
{
    // A new generator for each call, so two calls with the same count agree, and a shorter answer
    // holds the same first messages as a longer one.
    Dice dice;
    QJsonArray msgs;
    for (int i = 0; i < count; ++i)
        msgs.append(message(dice, i));
    // "since_id" is the id of the last message: with 150 messages, 4815162 + 149 = 4815311. With a
    // count of zero the list is empty and the value is one below the first id.
    const QJsonObject root{
        {u"ok"_s, true},
        {u"room"_s, QJsonObject{{u"id"_s, u"live-2"_s}, {u"title"_s, u"Le direct de la Villa"_s}, {u"online"_s, 1873}}},
        {u"since_id"_s, 4815162 + count - 1},
        {u"msgs"_s, msgs},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QString mixedText()
{
    static constexpr std::array pieces{
        u"Ça va être génial : l'élève a reçu « Noël » à 20 h, déjà-vu ! ",
        u"Привет, как дела? Всё хорошо, спасибо. ",
        u"今日はライブ配信を見ています。とても楽しい！ ",
        u"直播很好看，谢谢大家！ ",
        u"🎉🔥❤️👍🏽 ",
        u"a+b=c & d/e?f#g%h @ \"quoted\" <tag> [x] {y} ",
        u"Ελληνικά κείμενα, ١٢٣ ٤٥٦. ",
    };
    QString text;
    // The length is measured in UTF-8 bytes, not in QString's UTF-16 units. Whole pieces are added
    // in turn until 1024 bytes are reached, so no character is cut and the text may run past that
    // by less than one piece.
    for (size_t i = 0; text.toUtf8().size() < 1024; ++i)
        text += QString::fromUtf16(pieces[i % pieces.size()]);
    return text;
}

Site::Fields chatPostFields()
{
    // The values are left raw, since encoding them is the work to be measured. The message holds
    // an "&" and the colour a "#", which must be escaped in a form body. The two ids fall within
    // the default chatAnswer(): 4815230 is its message 68 and 4815311 its last.
    return {
        {u"a"_s, u"send"_s},
        {u"room"_s, u"live-2"_s},
        {u"msg"_s, u"Trop fort le moment où Kévin a dit « on verra bien » 😂 & après ?"_s},
        {u"reply_to"_s, u"4815230"_s},
        {u"since_id"_s, u"4815311"_s},
        {u"color"_s, u"#e67e22"_s},
        {u"csrf"_s, u"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"_s},
        {u"client"_s, u"mac-1.0.0"_s},
        {u"pseudo"_s, u"Mélanie_75"_s},
        {u"lang"_s, u"fr"_s},
    };
}

} // namespace Fixtures

// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveTexts.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Checks the French texts that LiveTexts derives from a live state, with no service and no window.
// A state is written as a JSON literal, parsed by `st` and handed to a LiveTexts function, and the
// result is compared with the exact string expected. Functions that answer with a list of objects
// are read through `field`, which reduces the list to one column of strings. Qt Test fills the
// rows from a `_data` slot, then runs the slot of the same name once per row.
J st(const char *json)
{
    return J::parse(json);
}

// One entry comes out per item, in the list's order, so a missing, extra or misplaced button fails
// the comparison as surely as a wrong text does.
QStringList field(const QList<J> &list, const char *key)
{
    QStringList out;
    for (const J &item : list)
        out.append(item[QString::fromLatin1(key)].s());
    return out;
}
} // namespace

class LiveTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void channelBar_data()
    {
        QTest::addColumn<J>("state");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("antennas");
        // A bare member without its braces; the last row wraps it into an object.
        const char *two = "\"channels\":[{\"key\":\"a\",\"emoji\":\"🏠\",\"title\":\"La "
                          "Maison\"},{\"key\":\"b\",\"emoji\":\"🌿\",\"title\":\"Le Jardin\"}]";
        // A single channel leaves nothing to choose, so the channel list is empty; `sa_special`
        // without `sa_dual` does the same for the antennas.
        QTest::newRow("one channel, one antenna")
            << st("{\"channels\":[{\"key\":\"a\"}],\"sa_dual\":false,\"sa_special\":true}") << QStringList()
            << QStringList();
        // `sa_label_tf1` names the first antenna. The second keeps the fixed name "Live 24/24",
        // since the state carries no label for it.
        QTest::newRow("one channel, two antennas")
            << st("{\"channels\":[{\"key\":\"a\"}],\"sa_dual\":true,\"sa_special\":true,\"sa_label_tf1\":\"TF1\"}")
            << QStringList() << QStringList{u"🔴 TF1"_s, u"📺 Live 24/24"_s};
        // The flags are read loosely: the number 1 and the string "1" count as true. Without a
        // label, the first antenna falls back to "Émission".
        QTest::newRow("no antenna label") << st("{\"sa_dual\":1,\"sa_special\":\"1\"}") << QStringList()
                                          << QStringList{u"🔴 Émission"_s, u"📺 Live 24/24"_s};
        // The outer QByteArray lives until the end of the whole statement, so the pointer from
        // constData() is still valid while `st` parses it.
        QTest::newRow("two channels") << st(QByteArray(QByteArray("{") + two + "}").constData())
                                      << QStringList{u"🏠 La Maison"_s, u"🌿 Le Jardin"_s} << QStringList();
    }
    void channelBar()
    {
        QFETCH(J, state);
        QFETCH(QStringList, channels);
        QFETCH(QStringList, antennas);
        // Both lists are read from the same state, so a row also shows that channels do not turn
        // up among the antennas, nor the reverse.
        QCOMPARE(field(LiveTexts::channels(state), "title"), channels);
        QCOMPARE(field(LiveTexts::antennas(state), "title"), antennas);
    }

    void infoScreen_data()
    {
        QTest::addColumn<J>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        // The state alone would give the queue's screen with its VIP button. A non-empty error
        // replaces the title, the text and the buttons together.
        QTest::newRow("error wins over the queue") << st("{\"state\":\"queue\",\"position\":4}") << u"Oups"_s
                                                   << u"⚠️ Oups"_s << QString() << QStringList{u"Réessayer"_s};
        // The position comes as a string here and still ends up as n°4 in the title.
        QTest::newRow("queue")
            << st("{\"state\":\"queue\",\"position\":\"4\"}") << QString()
            << u"⏳ Le direct est complet : tu es n°4 dans la file"_s
            << u"Ta place avance toute seule, garde l'appli ouverte. Les VIP entrent sans attendre."_s
            << QStringList{u"Passer VIP"_s};
        // The text under this title is the state's own `message`, passed on unchanged.
        QTest::newRow("free limit") << st("{\"state\":\"free_limit\",\"message\":\"À demain !\"}") << QString()
                                    << u"⏱️ Ton Live 24/24 gratuit du jour est terminé"_s << u"À demain !"_s
                                    << QStringList{u"📡 Pass Live"_s, u"👑 Passer VIP"_s, u"🎬 Replays"_s};
        QTest::newRow("vip only") << st("{\"state\":\"vip_only\"}") << QString() << u"👑 Ce direct est réservé aux VIP"_s
                                  << QString() << QStringList{u"Voir les offres"_s};
        // A `member_wall` is told apart by its `reason`: this row and the next two each have a
        // screen of their own.
        QTest::newRow("unverified") << st("{\"state\":\"member_wall\",\"reason\":\"unverified\"}") << QString()
                                    << u"✉️ Confirme ton adresse e-mail"_s
                                    << u"Clique sur le lien reçu par e-mail pour regarder."_s
                                    << QStringList{u"C'est fait, réessayer"_s};
        QTest::newRow("phone") << st("{\"state\":\"member_wall\",\"reason\":\"phone_required\"}") << QString()
                               << u"📱 Vérifie ton numéro"_s
                               << u"Une vérification par SMS est demandée pour ce compte."_s
                               << QStringList{u"Vérifier"_s, u"Réessayer"_s};
        // The one screen here without a button: trying again would not lift a suspension, so the
        // list must be empty.
        QTest::newRow("banned") << st("{\"state\":\"member_wall\",\"reason\":\"banned\"}") << QString()
                                << u"🚫 Accès suspendu"_s << u"Contacte le support si tu penses que c'est une erreur."_s
                                << QStringList();
        // "login" has no screen of its own, so the row stands for the wall's general case, with an
        // empty text and a plain retry.
        QTest::newRow("other wall") << st("{\"state\":\"member_wall\",\"reason\":\"login\"}") << QString()
                                    << u"🔒 Connecte-toi pour regarder"_s << QString() << QStringList{u"Réessayer"_s};
        // "off" matches none of the states above and lands on the last resort, the screen that
        // sends the viewer to the replays.
        QTest::newRow("anything else") << st("{\"state\":\"off\"}") << QString() << u"🌙 Pas de direct pour le moment"_s
                                       << u"Reviens plus tard, ou regarde les replays."_s
                                       << QStringList{u"Voir les replays"_s};
    }
    void infoScreen()
    {
        QFETCH(J, state);
        QFETCH(QString, error);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        const InfoScreen screen = LiveTexts::infoScreen(state, error);
        QCOMPARE(screen.title, title);
        QCOMPARE(screen.text, text);
        QCOMPARE(field(screen.buttons, "label"), buttons);
    }

    void informationBar()
    {
        // An empty `title` counts as none: the programme's own title is used after its emoji.
        QCOMPARE(LiveTexts::titleLine(st("{\"program\":{\"emoji\":\"🏠\",\"title\":\"La Maison\"},\"title\":\"\"}")),
                 u"🏠 La Maison"_s);
        // A title of the state's own replaces the programme's, but the emoji still comes from the
        // programme.
        QCOMPARE(
            LiveTexts::titleLine(st("{\"program\":{\"emoji\":\"🏠\",\"title\":\"La Maison\"},\"title\":\"Prime\"}")),
            u"🏠 Prime"_s);
        // `emission` chooses the first half of the line, and `grace` adds the part after the dot.
        QCOMPARE(LiveTexts::statusLine(st("{\"emission\":true,\"grace\":true}")),
                 u"🔴 Émission en cours · fin du direct"_s);
        // Without any flag the line falls back to the continuous programme; it is not left empty.
        QCOMPARE(LiveTexts::statusLine(st("{}")), u"Antenne continue"_s);
        // The quality is named in the line at 480p; the 720p state below gets the general wording
        // instead.
        QCOMPARE(LiveTexts::freeVersionLine(st("{\"quality\":\"480p\"}")),
                 u"👑 480p avec pubs : passe VIP pour la HD, zéro pub et le rembobinage."_s);
        QCOMPARE(LiveTexts::freeVersionLine(st("{\"quality\":\"720p\"}")),
                 u"👑 Version gratuite : passe VIP pour la HD, zéro pub et le rembobinage."_s);
        // A premium viewer gets no offer, and neither does a J built with no state at all, as in
        // the next line.
        QCOMPARE(LiveTexts::freeVersionLine(st("{\"premium\":true}")), QString());
        QCOMPARE(LiveTexts::freeVersionLine(J()), QString());
    }

    void freeMinutes_data()
    {
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("line");
        // Seconds are rounded up to whole minutes: 61 s is one minute and a second, shown as 2,
        // while 60 s is exactly 1.
        QTest::newRow("61 s") << qint64(61) << u"⏱️ Live 24/24 gratuit : il te reste 2 min aujourd'hui"_s;
        QTest::newRow("60 s") << qint64(60) << u"⏱️ Live 24/24 gratuit : il te reste 1 min aujourd'hui"_s;
        // The count never goes below 1 here. Rounding alone would announce 0 minutes for 0 s, and
        // for the overspent −15 s of the next row as well.
        QTest::newRow("0 s") << qint64(0) << u"⏱️ Live 24/24 gratuit : il te reste 1 min aujourd'hui"_s;
        QTest::newRow("spent") << qint64(-15) << u"⏱️ Live 24/24 gratuit : il te reste 1 min aujourd'hui"_s;
    }
    void freeMinutes()
    {
        QFETCH(qint64, remaining);
        QFETCH(QString, line);
        // The seconds are passed beside the state, which decides merely whether the line appears.
        // With `applies` false it is empty, whatever the time left.
        QCOMPARE(LiveTexts::freeMinutesLine(st("{\"free_quota\":{\"applies\":true}}"), remaining), line);
        QCOMPARE(LiveTexts::freeMinutesLine(st("{\"free_quota\":{\"applies\":false}}"), remaining), QString());
        // The wall of a spent allowance says it all.
        QCOMPARE(
            LiveTexts::freeMinutesLine(st("{\"state\":\"free_limit\",\"free_quota\":{\"applies\":true}}"), remaining),
            QString());
    }

    void liveIndicator_data()
    {
        QTest::addColumn<double>("behind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("at the edge") << 0.0 << u"● Direct"_s;
        // The limit handed in by the test is 6.0 s, so 5.9 still counts as live.
        QTest::newRow("within three segments") << 5.9 << u"● Direct"_s;
        // The limit itself is already behind: the comparison is inclusive, and the delay appears
        // from 6.0 on.
        QTest::newRow("three segments") << 6.0 << u"−0:06"_s;
        // 102.4 s is shown as whole seconds: 1 minute and 42 seconds.
        QTest::newRow("after a pause") << 102.4 << u"−1:42"_s;
        // 3725 s = 1 × 3600 + 2 × 60 + 5. Once there are hours, the minutes take two digits.
        QTest::newRow("hours") << 3725.0 << u"−1:02:05"_s;
        // NaN compares false with any number, so it must not end up as a delay; the indicator
        // stays on live.
        QTest::newRow("not a number") << qQNaN() << u"● Direct"_s;
        // Infinity is held to a billion seconds: 277777 × 3600 + 46 × 60 + 40 = 1,000,000,000. A
        // cap is needed because converting an infinite double to an integer is undefined in C++.
        QTest::newRow("endless") << qInf() << u"−277777:46:40"_s;
    }
    void liveIndicator()
    {
        QFETCH(double, behind);
        QFETCH(QString, shown);
        QCOMPARE(LiveTexts::liveIndicator(behind, 6.0), shown);
    }
};

QTEST_GUILESS_MAIN(LiveTextsTest)
#include "LiveTextsTest.moc"

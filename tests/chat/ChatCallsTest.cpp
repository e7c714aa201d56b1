// SPDX-License-Identifier: GPL-3.0-or-later
// The chat that calls the member and hushes the rest: mentions and watched words marked, counted
// and told on the desktop within bounds; ignored pseudos never shown; the settings kept in the
// profile within bounds. Against the development service's chat, on the program's clock.

#include "ChatAlerts.h"
#include "ChatDrafts.h"
#include "ChatModel.h"
#include "ChatSettings.h"
#include "Clock.h"
#include "Files.h"
#include "Profile.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QStringList pseudos(ChatModel &m)
{
    QStringList out;
    for (const Msg &msg : m.msgs()->list())
        out.append(msg.j[u"pseudo"].s());
    return out;
}

QString roleOf(ChatModel &m, qint64 id, ChatMessages::Role role)
{
    const QList<Msg> &list = m.msgs()->list();
    for (qsizetype row = 0; row < list.size(); ++row) {
        if (list[row].id == id)
            return m.msgs()->index(int(row)).data(role).toString();
    }
    return u"(absent)"_s;
}
} // namespace

class ChatCallsTest : public ServiceFixture
{
    Q_OBJECT
    // Posts messages in the public room; the id of the last.
    qint64 say(const QJsonArray &messages)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{u"say"_s, messages}}).toJson(QJsonDocument::Compact);
        const Answer a = QCoro::waitFor(Site::api(u"/_dev/chat"_s, body, u"application/json"_s));
        return a.json[u"id"].i();
    }
    static QJsonObject line(const QString &pseudo, const QString &text)
    {
        return {{u"pseudo"_s, pseudo}, {u"message"_s, text}};
    }
    void steer(const QByteArray &json) { QCoro::waitFor(Site::api(u"/_dev/chat"_s, json, u"application/json"_s)); }
    // A model on "pub" with its socket listening and the member's pseudo known.
    std::unique_ptr<ChatModel> started()
    {
        auto m = std::make_unique<ChatModel>();
        new QAbstractItemModelTester(m->msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest, m.get());
        m->setRoom(u"pub"_s);
        const bool ready = QTest::qWaitFor([&] {
            return m->pseudo() == u"demo" && !m->poll_().absent() && m->socketConnected()
                && t->service().chat().sockets().connected(u"pub"_s) == 1;
        });
        return ready ? std::move(m) : nullptr;
    }
    static QString settingsFile() { return Profile::file(u"chat.ini"_s); }

private Q_SLOTS:
    void initTestCase() { startService(Time::Manual); }
    void init()
    {
        freshStart();
        steer(R"({"clear":true})");
        QFile::remove(settingsFile());
        ChatSettings::instance()->reload();
    }

    // A message naming the member is marked, counted on its channel while the member looks
    // elsewhere, and told; one that does not, or the member's own, is none of these.
    void mentionIsMarkedCountedAndTold()
    {
        ChatAlerts alerts([] { return false; });
        QSignalSpy told(&alerts, &ChatAlerts::told);
        auto m = started();
        QVERIFY(m);
        m->setWatching(false);
        const qint64 plain = say({line(u"Max"_s, u"bonsoir"_s)});
        const qint64 named = say({line(u"Max"_s, u"tu es là @Démo ?"_s)});
        const qint64 own = say({line(u"demo"_s, u"demo ici"_s)});
        QTRY_VERIFY(m->msgs()->contains(own));
        QCOMPARE(roleOf(*m, plain, ChatMessages::MarkRole), QString());
        QCOMPARE(roleOf(*m, named, ChatMessages::MarkRole), u"mention"_s);
        QCOMPARE(roleOf(*m, own, ChatMessages::MarkRole), QString());
        QCOMPARE(m->mentions().value(u"pub"_s).toInt(), 1);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0][0].toString(), u"chat:%1"_s.arg(named));
        QCOMPARE(told[0][1].toString(), u"💬 Max te mentionne"_s);
        QCOMPARE(told[0][2].toString(), u"tu es là @Démo ?"_s);
        // Back at the newest: seen.
        m->setWatching(true);
        QVERIFY(m->mentions().isEmpty());
        // While watching, a mention is marked and told but not counted.
        const qint64 again = say({line(u"Lou"_s, u"DEMO !"_s)});
        QTRY_VERIFY(m->msgs()->contains(again));
        QVERIFY(m->mentions().isEmpty());
        QCOMPARE(told.size(), 2);
        // Another tab: the count stays with the channel it came in.
        m->setWatching(false);
        say({line(u"Lou"_s, u"demo ?"_s)});
        QTRY_COMPARE(m->mentions().value(u"pub"_s).toInt(), 1);
        m->go(u"vip"_s);
        QCOMPARE(m->mentions().value(u"pub"_s).toInt(), 1);
    }

    // The channel's first messages, there before the member came, call nobody.
    void historyDoesNotCall()
    {
        say({line(u"Max"_s, u"demo tu viens ?"_s)});
        ChatAlerts alerts([] { return false; });
        QSignalSpy told(&alerts, &ChatAlerts::told);
        auto m = started();
        QVERIFY(m);
        m->setWatching(false);
        QCOMPARE(m->msgs()->list().back().mark, ChatHighlighter::Mark::Mention);
        QVERIFY(m->mentions().isEmpty());
        QCOMPARE(told.size(), 0);
    }

    // A few a minute are told alone, the rest of the minute in one summary; nothing while quiet.
    void alertsAreBounded()
    {
        bool quiet = false;
        ChatAlerts alerts([&quiet] { return quiet; });
        QSignalSpy told(&alerts, &ChatAlerts::told);
        for (qint64 id = 1; id <= 10; ++id)
            alerts.call(id, u"t"_s, u"b"_s);
        QCOMPARE(told.size(), ChatAlerts::toldPerMinute);
        Clock::instance().advance(ChatAlerts::minuteMs - 1);
        QCOMPARE(told.size(), ChatAlerts::toldPerMinute);
        Clock::instance().advance(1);
        QCOMPARE(told.size(), ChatAlerts::toldPerMinute + 1);
        QCOMPARE(told.back()[0].toString(), u"more:chat"_s);
        QCOMPARE(told.back()[1].toString(), u"7 autres messages t'appellent dans le chat"_s);
        // The next minute starts afresh; quiet calls are neither told nor counted.
        quiet = true;
        alerts.call(11, u"t"_s, u"b"_s);
        quiet = false;
        alerts.call(12, u"t"_s, u"b"_s);
        QCOMPARE(told.back()[0].toString(), u"chat:12"_s);
        Clock::instance().advance(ChatAlerts::minuteMs);
        QCOMPARE(told.size(), ChatAlerts::toldPerMinute + 2);
    }

    // A watched word is marked in its own way and told only when its notification is on.
    void watchedWords()
    {
        ChatAlerts alerts([] { return false; });
        QSignalSpy told(&alerts, &ChatAlerts::told);
        auto m = started();
        QVERIFY(m);
        QCOMPARE(ChatSettings::instance()->addWord(u"quiz"_s), QString());
        QCOMPARE(ChatSettings::instance()->addWord(u"Inès"_s), QString());
        ChatSettings::instance()->setNotify(u"ines"_s, true);
        const qint64 quiet = say({line(u"Max"_s, u"le QUIZ arrive"_s)});
        const qint64 loud = say({line(u"Max"_s, u"team ines"_s)});
        QTRY_VERIFY(m->msgs()->contains(loud));
        QCOMPARE(roleOf(*m, quiet, ChatMessages::MarkRole), u"word"_s);
        QCOMPARE(roleOf(*m, loud, ChatMessages::MarkRole), u"word"_s);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0][1].toString(), u"💬 Max parle de « Inès »"_s);
        QVERIFY(m->mentions().isEmpty());
        // A word removed: the rows kept read again.
        ChatSettings::instance()->removeWord(u"QUIZ"_s);
        QCOMPARE(roleOf(*m, quiet, ChatMessages::MarkRole), QString());
    }

    // An ignored pseudo's messages never become rows at 20 messages a second, nor quotes of them,
    // nor the list's new rows; moderation and announcements show; "Ne plus ignorer" brings back
    // those kept, in their place.
    void ignoredNeverShow()
    {
        auto m = started();
        QVERIFY(m);
        const qint64 before = say({line(u"Tom"_s, u"avant"_s)});
        QTRY_VERIFY(m->msgs()->contains(before));
        QCOMPARE(ChatSettings::instance()->ignore(u"tom"_s), QString());
        QVERIFY(!m->msgs()->contains(before));
        int inserted = 0;
        int shownTom = 0; // rows of Tom's that are neither moderation nor an announcement
        connect(m->msgs(), &QAbstractItemModel::rowsInserted, m.get(), [&](const QModelIndex &, int first, int last) {
            for (int row = first; row <= last; ++row) {
                ++inserted;
                const J &j = m->msgs()->list()[row].j;
                shownTom += j[u"pseudo"].s() == u"Tom" && j[u"role"].s() != u"mod" && j[u"type"].s() != u"system";
            }
        });
        const qint64 quoted = say({line(u"Tom"_s, u"écoute-moi"_s)});
        QJsonObject answer = line(u"Lou"_s, u"non"_s);
        answer.insert(u"reply_to"_s, quoted);
        answer.insert(u"reply_pseudo"_s, u"Tom"_s);
        answer.insert(u"reply_excerpt"_s, u"écoute-moi"_s);
        const qint64 answered = say({answer});
        QJsonObject moderation = line(u"Tom"_s, u"je modère"_s);
        moderation.insert(u"role"_s, u"mod"_s);
        const qint64 moderated = say({moderation});
        const qint64 announced =
            say({QJsonObject{{u"type"_s, u"system"_s}, {u"pseudo"_s, u"Tom"_s}, {u"message"_s, u"x"_s}}});
        QTRY_VERIFY(m->msgs()->contains(announced));
        QCOMPARE(roleOf(*m, answered, ChatMessages::QuoteRole), QString());
        QVERIFY(m->msgs()->contains(moderated));
        // At rate: every bot speaks, Tom among them.
        steer(R"({"rate":20})");
        QTRY_VERIFY_WITH_TIMEOUT(inserted > 40, 10'000);
        steer(R"({"rate":0})");
        QCOMPARE(shownTom, 0);
        QCOMPARE(pseudos(*m).count(u"Tom"_s), 2); // the moderation and the announcement
        // Back: those kept come again, in the order of their ids; the quote shows again.
        ChatSettings::instance()->unignore(u"TOM"_s);
        QVERIFY(m->msgs()->contains(before));
        QVERIFY(m->msgs()->contains(quoted));
        QCOMPARE(roleOf(*m, answered, ChatMessages::QuoteRole), u"↪ Tom : écoute-moi"_s);
        qint64 last = 0;
        for (const Msg &msg : m->msgs()->list()) {
            QVERIFY(msg.id > last);
            last = msg.id;
        }
    }

    // What the member keeps stays within its bounds, in one file written whole.
    void settingsBounds()
    {
        ChatSettings &s = *ChatSettings::instance();
        QCOMPARE(s.addWord(u"  "_s), u"Rien à ajouter."_s);
        QCOMPARE(s.addWord(QString(51, u'a')), u"50 caractères au plus."_s);
        QCOMPARE(s.addWord(QString(50, u'a')), QString());
        QCOMPARE(s.addWord(u"Zoé"_s), QString());
        QCOMPARE(s.addWord(u" ZOE "_s), u"Déjà dans la liste."_s);
        for (int i = s.watched().size(); i < ChatSettings::maxEntries; ++i)
            QCOMPARE(s.addWord(u"mot%1"_s.arg(i)), QString());
        QCOMPARE(s.addWord(u"encore"_s), u"La liste est pleine (200 au plus)."_s);
        QCOMPARE(s.ignore(u"Tom"_s), QString());
        QCOMPARE(s.ignore(u"tom"_s), u"Déjà dans la liste."_s);
        s.setNotify(u"zoe"_s, true);
        s.setFullScreenSide(u"left"_s);
        s.setFullScreenSide(u"nowhere"_s);
        // Read back as written.
        s.reload();
        QCOMPARE(s.watched().size(), ChatSettings::maxEntries);
        QCOMPARE(s.watched()[1].word, u"Zoé"_s);
        QVERIFY(s.watched()[1].notify);
        QVERIFY(!s.watched()[0].notify);
        QCOMPARE(s.ignored(), QStringList{u"Tom"_s});
        QCOMPARE(s.fullScreenSide(), u"left"_s);
        QVERIFY(QFileInfo(settingsFile()).size() < ChatSettings::maxBytes);
        QCOMPARE(modeOf(settingsFile()), 0600u);
    }

    // A file written by hand: what is past the bounds is left out, never taken.
    void settingsFileOutOfBounds()
    {
        {
            QStringList words;
            for (int i = 0; i < 300; ++i)
                words.append(u"w%1"_s.arg(i));
            words.insert(0, QString(80, u'x'));
            words.insert(1, u"w1"_s); // again
            QSettings file(settingsFile(), QSettings::IniFormat);
            file.setValue(u"words/watched"_s, words);
            file.setValue(u"ignored/pseudos"_s, QStringList{u""_s, u"Tom"_s});
            file.setValue(u"fullscreen/side"_s, u"../../etc"_s);
        }
        ChatSettings &s = *ChatSettings::instance();
        s.reload();
        QCOMPARE(s.watched().size(), ChatSettings::maxEntries);
        QCOMPARE(s.watched()[0].word, u"w1"_s);
        QCOMPARE(s.watched()[1].word, u"w0"_s);
        QCOMPARE(s.watched()[2].word, u"w2"_s);
        QCOMPARE(s.ignored(), QStringList{u"Tom"_s});
        QCOMPARE(s.fullScreenSide(), u"right"_s);
    }

    // A link planted at the file's name is replaced, the file it points to left as it was.
    void settingsNeverFollowALink()
    {
        const QString other = QDir(Profile::folder()).filePath(u"elsewhere.txt"_s);
        QVERIFY(plantLink(other, "theirs", settingsFile()));
        QCOMPARE(ChatSettings::instance()->ignore(u"Tom"_s), QString());
        QCOMPARE(contents(other), QByteArray("theirs"));
        QVERIFY(!QFileInfo(settingsFile()).isSymLink());
        ChatSettings::instance()->reload();
        QCOMPARE(ChatSettings::instance()->ignored(), QStringList{u"Tom"_s});
        QFile::remove(other);
    }

    // Drafts and sent messages are bounded: the channels least used lately, the oldest messages go.
    void draftsAreBounded()
    {
        ChatDrafts d;
        for (int i = 0; i <= ChatDrafts::maxSent; ++i)
            d.sent(u"pub"_s, u"m%1"_s.arg(i));
        QCOMPARE(d.sentCount(u"pub"_s), ChatDrafts::maxSent);
        QCOMPARE(d.recalled(u"pub"_s, 1), u"m%1"_s.arg(ChatDrafts::maxSent));
        QCOMPARE(d.recalled(u"pub"_s, ChatDrafts::maxSent), u"m1"_s);
        QCOMPARE(d.recalled(u"pub"_s, ChatDrafts::maxSent + 1), QString());
        QCOMPARE(d.recalled(u"pub"_s, 0), QString());
        d.sent(u"pub"_s, u"m5"_s); // again: once, as the latest
        QCOMPARE(d.recalled(u"pub"_s, 1), u"m5"_s);
        QCOMPARE(d.sentCount(u"pub"_s), ChatDrafts::maxSent);
        d.keep(u"pub"_s, QString(ChatDrafts::maxLength + 5, u'x'));
        QCOMPARE(d.draft(u"pub"_s).size(), ChatDrafts::maxLength);
        for (int i = 0; i < ChatDrafts::maxChannels; ++i)
            d.keep(u"room%1"_s.arg(i), u"d"_s);
        QCOMPARE(d.draft(u"pub"_s), QString());
        QCOMPARE(d.sentCount(u"pub"_s), 0);
        QCOMPARE(d.draft(u"room0"_s), u"d"_s);
        d.keep(u"room0"_s, {});
        QCOMPARE(d.draft(u"room0"_s), QString());
    }
};

QTEST_MAIN(ChatCallsTest)
#include "ChatCallsTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The chat's message list: frames and fetched lists applied, its caps and the rows held while the
// member reads above, reaction records, and what a row shows of long texts and long lists.

#include "Cells.h"
#include "ChatFixture.h"

using namespace ChatTesting;

Q_DECLARE_METATYPE(std::function<void(ChatModel &)>)
Q_DECLARE_METATYPE(std::function<QString(ChatModel &)>)

namespace {
J json(const char *text)
{
    return J::parse(text);
}
} // namespace

class ChatMessagesTest : public ChatFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startService(Time::Manual); }
    void init() { fresh(); }

    // Frames and fetched lists applied in turn: the ids left, `online`, `since`.
    void frames_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("steps"); // a frame, or "add:" and a list of message objects
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("online");
        QTest::addColumn<qint64>("since");
        const QString m5 = uR"({"ev":"msg","msg":{"id":5,"message":"a"}})"_s;
        QTest::newRow("socket then fetch")
            << u"pub"_s << QStringList{m5, u"add:[{\"id\":5},{\"id\":6}]"_s} << QList<qint64>{5, 6} << QString() << 6LL;
        QTest::newRow("fetch then socket, lower id")
            << u"pub"_s << QStringList{u"add:[{\"id\":9}]"_s, m5, m5} << QList<qint64>{9, 5} << QString() << 9LL;
        QTest::newRow("two without id") << u"pub"_s << QStringList{u"add:[{\"message\":\"a\"},{\"message\":\"b\"}]"_s}
                                        << QList<qint64>{0} << QString() << 0LL;
        QTest::newRow("del") << u"pub"_s
                             << QStringList{u"add:[{\"id\":1},{\"id\":2},{\"id\":3}]"_s, uR"({"ev":"del","id":2})"_s,
                                            uR"({"ev":"del","id":"3"})"_s, uR"({"ev":"del","id":44})"_s}
                             << QList<qint64>{1} << QString() << 3LL;
        QTest::newRow("n on pub") << u"pub"_s << QStringList{uR"({"ev":"n","pub":12,"vip":3})"_s} << QList<qint64>{}
                                  << u"👥 12"_s << 0LL;
        QTest::newRow("n on vipplus") << u"vipplus"_s << QStringList{uR"({"ev":"n","pub":12,"vipplus":4.9})"_s}
                                      << QList<qint64>{} << u"👥 4"_s << 0LL;
        QTest::newRow("n without the channel")
            << u"vip"_s << QStringList{uR"({"ev":"n","pub":12})"_s} << QList<qint64>{} << QString() << 0LL;
        QTest::newRow("n on another room") << u"maison"_s << QStringList{uR"({"ev":"n","pub":12,"maison":5})"_s}
                                           << QList<qint64>{} << QString() << 0LL;
        QTest::newRow("unknown and malformed") << u"pub"_s
                                               << QStringList{uR"({"ev":"zzz","msg":{"id":1}})"_s,
                                                              uR"({"msg":{"id":2}})"_s,
                                                              u"null"_s,
                                                              uR"({"ev":"msg"})"_s,
                                                              uR"({"ev":"msg","msg":"x"})"_s,
                                                              u"[1]"_s}
                                               << QList<qint64>{} << QString() << 0LL;
    }
    void frames()
    {
        QFETCH(QString, channel);
        QFETCH(QStringList, steps);
        ChatModel m;
        QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.go(channel);
        m.stop(); // the lists alone, no loops
        for (const QString &step : steps) {
            if (step.startsWith(u"add:"))
                m.add(J::parse(step.mid(4).toUtf8()).arr());
            else
                m.event(J::parse(step.toUtf8()));
        }
        QTEST(ids(m), "ids");
        QTEST(m.online(), "online");
        QTEST(m.since(), "since");
    }

    void reactionsAndDeletions()
    {
        ChatModel m;
        m.add(json(R"([{"id":4,"reactions":{"🔥":{"n":2}}},{"id":5}])").arr());
        QCOMPARE(m.reacts().value(4)[u"🔥"][u"n"].i(), 2);
        m.event(json(R"({"ev":"del","id":4})"));
        QCOMPARE(ids(m), QList<qint64>{5});
        QVERIFY(m.reacts().contains(4)); // the record stays
        const QVariantList chips = m.msgs()->data(m.msgs()->index(0), ChatMessages::ReactionsRole).toList();
        QVERIFY(chips.isEmpty());
    }

    // A list longer than the cap inserts only the rows that stay: none comes to go at once.
    void longListAppliesWhatStays()
    {
        ChatModel m;
        QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.add(objects(1, 100));
        qsizetype inserted = 0;
        connect(m.msgs(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
        // 50 to 100 are there already; 2000 comes early once, and 7 and 2049 again at the end.
        QList<J> list = objects(50, 2049) + objects(2049, 2049) + objects(7, 7);
        list.insert(1950 - 50, objects(2000, 2000).front());
        m.add(list);
        QCOMPARE(inserted, 150);
        QList<qint64> expected;
        for (qint64 id = 1900; id <= 2049; ++id) {
            if (id == 1950)
                expected.append(2000);
            if (id != 2000)
                expected.append(id);
        }
        QCOMPARE(ids(m), expected);
        QCOMPARE(m.since(), 2049);
    }

    // While the member reads above, the row read and those after it stay past the cap; past the
    // bound, the rows just after the 150 from the one read go, and the newest stay. Coming back
    // down, the next addition trims to the newest 150 again.
    void heldRowsStay_data()
    {
        QTest::addColumn<qint64>("last");  // the last id added, one at a time from 151
        QTest::addColumn<bool>("batch");   // all in one addition instead
        QTest::addColumn<qint64>("gapTo"); // the first id after the gap (0: none)
        QTest::newRow("within the bound") << 1150LL << false << 0LL;
        QTest::newRow("past the bound") << 6150LL << false << 6150LL - (ChatMessages::heldMax - 150) + 1;
        QTest::newRow("past it in one fetch") << 6150LL << true << 6150LL - (ChatMessages::heldMax - 150) + 1;
    }
    void heldRowsStay()
    {
        QFETCH(qint64, last);
        QFETCH(bool, batch);
        QFETCH(qint64, gapTo);
        ChatModel m;
        QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.add(objects(1, 150));
        m.msgs()->setReadFrom(100);
        if (batch) {
            m.add(objects(151, last));
        } else {
            for (qint64 id = 151; id <= last; ++id)
                m.add(objects(id, id));
        }
        QList<qint64> expected;
        for (qint64 id = 100; id <= last; ++id) {
            if (gapTo == 0 || id < 250 || id >= gapTo)
                expected.append(id);
        }
        QCOMPARE(ids(m), expected);
        QVERIFY(m.msgs()->rowCount() <= ChatMessages::heldMax);
        m.msgs()->setReadFrom(0);
        m.add(objects(last + 1, last + 1));
        QCOMPARE(m.msgs()->rowCount(), 150);
        QCOMPARE(m.msgs()->lastId(), last + 1);
    }

    // The row read deleted: the one after it is read, or the one before when none is left after it.
    void heldRowDeleted()
    {
        ChatModel m;
        m.add(objects(1, 150));
        m.msgs()->setReadFrom(100);
        m.event(json(R"({"ev":"del","id":100})"));
        QCOMPARE(m.msgs()->readFrom(), 101);
        m.applyFetch(json(R"({"deleted_ids":[101,102,149,150]})"));
        QCOMPARE(m.msgs()->readFrom(), 103);
        m.msgs()->setReadFrom(148);
        m.applyFetch(json(R"({"deleted_ids":[148]})"));
        QCOMPARE(m.msgs()->readFrom(), 147);
        m.add(objects(151, 400));
        QCOMPARE(m.msgs()->list().front().id, 147);
    }

    // Records are kept for the listed messages and the highest ids (a record may come before its
    // message), not for every id a service names.
    void reactionRecordsAreBounded()
    {
        ChatModel m;
        m.add(objects(1, 150));
        QJsonObject updates;
        const QJsonObject fire{{u"🔥"_s, QJsonObject{{u"n"_s, 1}}}};
        for (int id = 1; id <= 5000; ++id)
            updates.insert(QString::number(id), fire);
        m.applyFetch(J(QJsonObject{{u"react_updates"_s, updates}}));
        QCOMPARE(m.reacts().size(), 1000 + 150);
        for (qint64 id : {1, 150, 4001, 5000})
            QVERIFY2(m.reacts().contains(id), qPrintable(QString::number(id)));
        QVERIFY(!m.reacts().contains(4000));
        QCOMPARE(m.msgs()->data(m.msgs()->index(0), ChatMessages::ReactionsRole).toList().size(), 1);
        // Records coming with new messages prune too.
        QJsonArray more;
        for (int id = 6001; id <= 7000; ++id)
            more.append(QJsonObject{{u"id"_s, id}, {u"reactions"_s, fire}});
        m.add(J(more).arr());
        QCOMPARE(m.reacts().size(), 1000);
        QVERIFY(m.reacts().contains(6851) && m.reacts().contains(4151));
        QVERIFY(!m.reacts().contains(4150) && !m.reacts().contains(150));
    }

    // A key is an id when it is digits with an optional sign and nothing else.
    void reactionKeys()
    {
        ChatModel m;
        QJsonObject updates;
        for (const QString &key : {u"12\n"_s, u"+7"_s, u"-3"_s, u" 5"_s, u"5 "_s, u""_s, u"1e3"_s, u"٣"_s, u"8"_s})
            updates.insert(key, QJsonObject{{u"👍"_s, QJsonObject{{u"n"_s, 1}}}});
        m.applyFetch(J(QJsonObject{{u"react_updates"_s, updates}}));
        QList<qint64> keys = m.reacts().keys();
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, (QList<qint64>{-3, 7, 8}));
    }

    // What a row shows of a long text: cut at a grapheme boundary, with "…".
    void shownText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const qsizetype max = ChatMessages::shownMax;
        QTest::newRow("short") << u"Allez Léa 🔥"_s << u"Allez Léa 🔥"_s;
        QTest::newRow("at the bound") << QString(max, u'x') << QString(max, u'x');
        QTest::newRow("one more") << QString(max + 1, u'x') << QString(max, u'x') + u"…"_s;
        QTest::newRow("a megabyte") << QString(1 << 20, u'é') << QString(max, u'é') + u"…"_s;
        QTest::newRow("skin tone across the cut")
            << QString(max - 2, u'x') + u"👍🏽 et la suite"_s << QString(max - 2, u'x') + u"…"_s;
        QTest::newRow("flag across the cut") << QString(max - 1, u'x') + u"🇫🇷🇧🇪"_s << QString(max - 1, u'x') + u"…"_s;
        QTest::newRow("one endless cluster") << u"e"_s + QString(max + 10, QChar(0x301)) << u"…"_s;
    }
    void shownText()
    {
        QFETCH(QString, text);
        QTEST(ChatMessages::shown(text), "shown");
    }

    // A message a megabyte long, its author, its quote and an announcement: every role is cut.
    void longMessageRoles()
    {
        ChatModel m;
        const QString huge(1 << 20, u'a');
        m.add({J(QJsonObject{{u"id"_s, 1},
                             {u"message"_s, huge},
                             {u"pseudo"_s, huge},
                             {u"time"_s, huge},
                             {u"reply_to"_s, 9},
                             {u"reply_pseudo"_s, huge}}),
               J(QJsonObject{{u"id"_s, 2}, {u"type"_s, u"system"_s}, {u"message"_s, huge}})});
        for (int row : {0, 1}) {
            for (int role : {ChatMessages::TextRole, ChatMessages::ReadAloudRole, ChatMessages::PseudoRole,
                             ChatMessages::TimeRole, ChatMessages::QuoteRole}) {
                const QString shown = m.msgs()->data(m.msgs()->index(row), role).toString();
                QVERIFY2(shown.size() <= ChatMessages::shownMax + 1, qPrintable(QString::number(role)));
            }
        }
        QVERIFY(m.msgs()->data(m.msgs()->index(1), ChatMessages::ReadAloudRole).toString().endsWith(u"…"_s));
    }

    // The other texts of the service that the panel lays out are cut as a message is: a megabyte in
    // any of them would hold the window as long.
    void longTextsElsewhere_data()
    {
        using Arrive = std::function<void(ChatModel &)>;
        using Shown = std::function<QString(ChatModel &)>;
        QTest::addColumn<Arrive>("arrive");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("expected");
        const QString huge(1 << 20, u'a');
        const QString cut = QString(ChatMessages::shownMax, u'a') + u"…"_s;
        const auto fetched = [](const QJsonObject &answer) {
            return Arrive([answer](ChatModel &m) { m.applyFetch(J(answer)); });
        };
        const auto answered = [this](const Reply &reply) {
            return Arrive([this, reply](ChatModel &m) {
                t->service().script(chatPath, {Scripted::with(reply)});
                QCoro::waitFor(m.command(u"/hype"_s));
            });
        };
        const Shown title = [](ChatModel &m) { return m.gameTitle(); };
        QTest::newRow("quiz question") << fetched(
            {{u"game"_s, QJsonObject{{u"type"_s, u"quiz"_s}, {u"question"_s, huge}}}})
                                       << title << u"🎮 "_s + cut;
        QTest::newRow("secret word prompt") << fetched({{u"game"_s, QJsonObject{{u"prompt"_s, huge}}}}) << title << cut;
        QTest::newRow("quiz choice") << fetched(
            {{u"game"_s,
              QJsonObject{{u"type"_s, u"quiz"_s}, {u"mcq"_s, true}, {u"choices"_s, QJsonObject{{u"A"_s, huge}}}}}})
                                     << Shown([](ChatModel &m) { return column(m.gameChoices(), "label").value(0); })
                                     << u"A. "_s + QString(ChatMessages::shownMax - 3, u'a') + u"…"_s;
        QTest::newRow("poll question") << fetched({{u"cpoll"_s, QJsonObject{{u"q"_s, huge}}}})
                                       << Shown([](ChatModel &m) { return m.pollQuestion(); }) << u"📊 "_s + cut;
        QTest::newRow("poll option") << fetched({{u"cpoll"_s,
                                                  QJsonObject{{u"q"_s, u"?"_s},
                                                              {u"opts"_s, QJsonArray{huge}},
                                                              {u"counts"_s, QJsonArray{1}},
                                                              {u"total"_s, 1},
                                                              {u"mine"_s, 0}}}})
                                     << Shown([](ChatModel &m) { return m.pollOptions().value(0); })
                                     << u"✔ "_s + cut + u"  100 %"_s;
        QTest::newRow("reaction chip") << Arrive([huge](ChatModel &m) {
            m.add({J(QJsonObject{{u"id"_s, 5}})});
            m.applyFetch(J(QJsonObject{
                {u"react_updates"_s, QJsonObject{{u"5"_s, QJsonObject{{huge, QJsonObject{{u"n"_s, 3}}}}}}}}));
        }) << Shown([](ChatModel &m) {
            const QVariantList chips = m.msgs()->data(m.msgs()->index(0), ChatMessages::ReactionsRole).toList();
            return chips.value(0).toMap().value(u"label"_s).toString();
        }) << cut;
        const Shown status = [](ChatModel &m) { return m.status(); };
        QTest::newRow("info line") << answered(Reply::ok({{u"info"_s, huge}})) << status << cut;
        QTest::newRow("refusal") << answered(Reply::error(400, u"nope"_s, huge)) << status << cut;
    }
    void longTextsElsewhere()
    {
        QFETCH(std::function<void(ChatModel &)>, arrive);
        QFETCH(std::function<QString(ChatModel &)>, shown);
        ChatModel m;
        arrive(m);
        QTEST(shown(m), "expected");
    }

    // A record of a hundred thousand options, choices or reactions shows as many controls as a panel
    // holds: the first options and choices, the reactions most given.
    void manyItemsElsewhere_data()
    {
        using Shown = std::function<QStringList(ChatModel &)>;
        QTest::addColumn<QJsonObject>("fetch");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("first");
        constexpr int many = 100'000;
        QJsonArray opts, counts;
        QJsonObject choices, reactions;
        for (int i = 0; i < many; ++i) {
            opts.append(QString::number(i));
            counts.append(0);
            choices.insert(u"%1"_s.arg(i, 6, 10, QChar(u'0')), u"c"_s);
            reactions.insert(u"r%1"_s.arg(i), QJsonObject{{u"n"_s, i == 77'777 ? 9 : 1}});
        }
        QTest::newRow("poll options")
            << QJsonObject{{u"cpoll"_s, QJsonObject{{u"q"_s, u"?"_s}, {u"opts"_s, opts}, {u"counts"_s, counts}}}}
            << Shown([](ChatModel &m) { return m.pollOptions(); }) << u"0"_s;
        QTest::newRow("quiz choices")
            << QJsonObject{{u"game"_s, QJsonObject{{u"type"_s, u"quiz"_s}, {u"mcq"_s, true}, {u"choices"_s, choices}}}}
            << Shown([](ChatModel &m) { return column(m.gameChoices(), "label"); }) << u"000000. c"_s;
        QTest::newRow("reaction chips")
            << QJsonObject{{u"react_updates"_s, QJsonObject{{u"5"_s, reactions}}}} << Shown([](ChatModel &m) {
                   QStringList labels;
                   for (const QVariant &chip : m.msgs()->data(m.msgs()->index(0), ChatMessages::ReactionsRole).toList())
                       labels.append(chip.toMap().value(u"label"_s).toString());
                   return labels;
               })
            << u"r0"_s;
    }
    void manyItemsElsewhere()
    {
        QFETCH(QJsonObject, fetch);
        QFETCH(std::function<QStringList(ChatModel &)>, shown);
        ChatModel m;
        m.add({J(QJsonObject{{u"id"_s, 5}})});
        m.applyFetch(J(fetch));
        const QStringList items = shown(m);
        QCOMPARE(items.size(), ChatMessages::shownItemsMax);
        QTEST(items.first(), "first");
        if (QTest::currentDataTag() == QByteArray("reaction chips"))
            QVERIFY(items.contains(u"r77777"_s)); // the one given most
    }
};

QTEST_MAIN(ChatMessagesTest)
#include "ChatMessagesTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The recordings page's model against the development service's recordings.

#include "Clock.h"
#include "Errands.h"
#include "RecordingsModel.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Drives the recordings page's model through loads, bookings, withdrawals and recoveries, and
// checks both what it shows and what it sends. A test changes the service's state with steer() or
// scripts a reply with answer(), then calls loaded(), which returns once the first fetch is over.
// An action normally posts to the same address and then loads again, so the tests find the post by
// its place in the list of requests. The clock is manual and shared by the whole run, so a
// withdrawal's wait is stepped with advance(). The times shown depend on the zone that main() sets
// before Qt starts.
const QString recordings = u"/api/v1/recordings.php"_s;

// Turns each row into one text, the title plus ▶ when it can be watched, so that a single
// comparison covers the order, the titles and the marks together.
QStringList titles(const RecordingList &list)
{
    QStringList out;
    for (const RecordingList::Row &row : list.rows())
        out.append(row.title + (row.watchable ? u" ▶" : u""));
    return out;
}
} // namespace

class RecordingsModelTest : public ServiceFixture
{
    Q_OBJECT
    void steer(const QByteArray &json) { control(u"/_dev/recordings"_s, json); }
    // The next load answers this instead of the service's state.
    void answer(const QJsonObject &json) { t->service().script(recordings, {Scripted::with(Reply::json(json))}); }
    // The first load is over when this returns, so a test can read rows and texts without QTRY. A
    // script or a steer() has to come before the call to shape that load.
    std::unique_ptr<RecordingsModel> loaded()
    {
        auto m = std::make_unique<RecordingsModel>();
        // The testers fail the test when a list breaks the item model rules. They are attached
        // before the fetch so that the first filling is checked too, and they are children of the
        // model, so they go when it goes.
        for (QAbstractItemModel *list :
             {static_cast<QAbstractItemModel *>(m->mine()), static_cast<QAbstractItemModel *>(m->recoverable()),
              static_cast<QAbstractItemModel *>(m->slotList())})
            new QAbstractItemModelTester(list, QAbstractItemModelTester::FailureReportingMode::QtTest, m.get());
        QCoro::waitFor(m->fetch());
        return m;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startService();
        Clock::instance().setManual(1'000'000'000); // the undo's wait is stepped by hand
    }
    void init() { freshStart(); }

    // Pins the starting state that other tests count from: 3 places left become 4 after a
    // withdrawal, and 2 catch-ups become 1 after a recovery.
    void demo()
    {
        auto m = loaded();
        QVERIFY(m->loaded() && m->enabled());
        QCOMPARE(m->places(), u"🎟️ Places restantes : 3 sur 5"_s);
        QVERIFY(m->canBook());
        // The failed recording is left out; only the ready one can be watched.
        QCOMPARE(titles(*m->mine()),
                 (QStringList{u"Prime de samedi ▶"_s, u"Nuit au jardin"_s, u"Le petit-déjeuner"_s, u"Le réveil"_s}));
        QVERIFY(m->mine()->rows().at(0).sub.startsWith(u"✅ Prêt · "));
        QVERIFY(m->mine()->rows().at(3).sub.startsWith(u"⏳ En finalisation · "));
        QCOMPARE(m->catchUp(), u"Rattraper (2 restant(s))"_s);
        QCOMPARE(m->slotList()->rowCount(), 30); // of 45
        // Row 0 carries the ▶, so watch() fills its map; row 1 does not, and gets an empty map
        // rather than a partly filled one.
        QCOMPARE(m->watch(0),
                 (QVariantMap{{u"vid"_s, u"rec-j1"_s}, {u"label"_s, u"Prime de samedi"_s}, {u"recording"_s, true}}));
        QVERIFY(m->watch(1).isEmpty());
    }

    // Two rules meet here. The status decides whether the row appears at all: failed, a number or
    // null leaves it out. Being ready with a vod_id decides whether it can be watched: ready with
    // an empty vod_id keeps the row, without the ▶.
    void states_data()
    {
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("vod");
        QTest::addColumn<QString>("shown"); // the title, with ▶ when it can be watched; "" left out
        QTest::newRow("ready") << QJsonValue(u"ready"_s) << u"v1"_s << u"R ▶"_s;
        QTest::newRow("ready without vod_id") << QJsonValue(u"ready"_s) << QString() << u"R"_s;
        QTest::newRow("scheduled") << QJsonValue(u"scheduled"_s) << QString() << u"R"_s;
        QTest::newRow("failed") << QJsonValue(u"failed"_s) << QString() << QString();
        QTest::newRow("a number") << QJsonValue(3) << QString() << QString();
        QTest::newRow("none") << QJsonValue() << QString() << QString();
    }
    void states()
    {
        QFETCH(QJsonValue, status);
        QFETCH(QString, vod);
        QFETCH(QString, shown);
        answer({{u"enabled"_s, true},
                {u"mine"_s,
                 QJsonArray{QJsonObject{
                     {u"id"_s, u"j"_s}, {u"label"_s, u"R"_s}, {u"status"_s, status}, {u"vod_id"_s, vod}}}}});
        auto m = loaded();
        // An empty expected text stands for no row, so it becomes an empty list and not a list
        // holding one empty title.
        QCOMPARE(titles(*m->mine()), shown.isEmpty() ? QStringList() : QStringList{shown});
    }

    // Booking is barred by a count of exactly zero, not by anything below one: -1 of 5 can be
    // booked, 0 of 5 cannot. A null quota reads as 0 of 0, which bars it too.
    void places_data()
    {
        QTest::addColumn<QJsonValue>("quota");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("canBook");
        QTest::newRow("none") << QJsonValue() << u"🎟️ Places restantes : 0 sur 0"_s << false;
        QTest::newRow("negative") << QJsonValue(QJsonObject{{u"remaining"_s, -1}, {u"quota"_s, 5}})
                                  << u"🎟️ Places restantes : -1 sur 5"_s << true;
        QTest::newRow("all taken") << QJsonValue(QJsonObject{{u"remaining"_s, 0}, {u"quota"_s, 5}})
                                   << u"🎟️ Places restantes : 0 sur 5"_s << false;
    }
    void places()
    {
        QFETCH(QJsonValue, quota);
        QFETCH(QString, line);
        QFETCH(bool, canBook);
        steer(QJsonDocument(QJsonObject{{u"quota"_s, quota}}).toJson());
        auto m = loaded();
        QCOMPARE(m->places(), line);
        QCOMPARE(m->canBook(), canBook);
    }

    // Being switched off is an answer and not a failed load, so the model counts as loaded while
    // it is not enabled.
    void disabled()
    {
        steer(R"({"enabled":false})");
        auto m = loaded();
        QVERIFY(m->loaded());
        QVERIFY(!m->enabled());
    }

    // The slot arrives with fractional times and a numeric program. The start 1741006800.7 must go
    // out as 1741006800, cut and not rounded up to 1741006801, and the program 24 as the text
    // "24".
    void bookSendsWholeSecondsAndTexts()
    {
        // One scripted reply covers the first load alone; the post and the reload after it get the
        // service's own answers, hence the success message at the end.
        answer({{u"enabled"_s, true},
                {u"quota"_s, QJsonObject{{u"remaining"_s, 2}, {u"quota"_s, 5}}},
                {u"slots"_s,
                 QJsonArray{QJsonObject{{u"label"_s, u"Nuit"_s},
                                        {u"program"_s, 24},
                                        {u"scene"_s, u"jardin"_s},
                                        {u"start_ts"_s, 1741006800.7},
                                        {u"end_ts"_s, 1741014000.2}}}}});
        auto m = loaded();
        m->book(0);
        // The wait comes before at(1), which would be out of range until the post has arrived.
        QTRY_COMPARE(t->service().requests(recordings).size(), 3); // the load, the post, the reload
        const RecordedRequest post = t->service().requests(recordings).at(1);
        QCOMPARE(post.method, u"POST"_s);
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(post.body).object();
        QCOMPARE(body,
                 (QJsonObject{{u"action"_s, u"book"_s},
                              {u"program"_s, u"24"_s},
                              {u"scene"_s, u"jardin"_s},
                              {u"label"_s, u"Nuit"_s},
                              {u"start_ts"_s, 1741006800},
                              {u"end_ts"_s, 1741014000}}));
        // Comparing parsed objects does not show how a number was written, so the raw bytes are
        // checked as well. A comma or a closing brace must follow the last digit at once, which
        // rules out a fraction; either may come, depending on the order of the keys.
        QVERIFY(post.body.contains("\"start_ts\":1741006800,") || post.body.contains("\"start_ts\":1741006800}"));
        QTRY_COMPARE(m->status(), u"Créneau programmé."_s);
    }

    // A booked slot says so, in place of being offered again.
    void aBookedSlotShowsBooked()
    {
        auto m = loaded();
        // Asks through data() and the role, the way a view does, rather than through the row
        // itself.
        const auto booked = [&m](int row) {
            return m->slotList()->data(m->slotList()->index(row), RecordingList::BookedRole).toBool();
        };
        QVERIFY(!booked(0));
        m->book(0);
        // The answer to the post comes later, so the mark is awaited. The status below is then
        // read without a wait: its message must be in place by the time the row turns booked.
        QTRY_VERIFY(booked(0));
        QVERIFY(!booked(1));
        QCOMPARE(m->status(), u"Créneau programmé."_s);
    }

    // "Retirer" waits for "Annuler": nothing is sent before the wait is over, nothing after an undo.
    void withdrawingWaitsForUndo()
    {
        auto m = loaded();
        const auto leaving = [&m](int row) {
            return m->mine()->data(m->mine()->index(row), RecordingList::LeavingRole).toBool();
        };
        // The count before the withdrawal is also the index of the next request to come, which is
        // how at(loads) finds the cancel post further down.
        const qsizetype loads = t->service().requests(recordings).size();
        m->cancel(1);
        // Nothing is awaited after cancel(): the row must show that it is leaving as soon as the
        // call returns, and its neighbour must not change.
        QVERIFY(leaving(1));
        QVERIFY(!leaving(0));
        QCOMPARE(m->mine()->rows().at(1).sub, u"🗑️ Retiré dans quelques secondes"_s);
        // Undoes the withdrawal during its wait. Stepping the clock by the full undoMs afterwards
        // shows that the wait itself is gone, and not just the mark on the row.
        m->keep();
        QVERIFY(!leaving(1));
        Clock::instance().advance(RecordingsModel::undoMs);
        TestService::waitForReplies();
        QCOMPARE(t->service().requests(recordings).size(), loads);

        m->cancel(1);
        // Checks both sides of the limit: one step short of undoMs the count has not moved, and
        // the last step sends the post.
        Clock::instance().advance(RecordingsModel::undoMs - 1);
        TestService::waitForReplies();
        QCOMPARE(t->service().requests(recordings).size(), loads);
        Clock::instance().advance(1);
        QTRY_COMPARE(m->status(), u"Enregistrement retiré."_s);
        QCOMPARE(QJsonDocument::fromJson(t->service().requests(recordings).at(loads).body).object(),
                 (QJsonObject{{u"action"_s, u"cancel"_s}, {u"job_id"_s, u"j2"_s}}));
    }

    // A withdrawal still in its undo goes at once when the page goes or the program ends: the
    // member's action is not lost, and goes once.
    void aWithdrawalGoesWhenThePageGoes_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::newRow("the page goes") << false;
        QTest::newRow("the program ends") << true;
    }
    void aWithdrawalGoesWhenThePageGoes()
    {
        QFETCH(bool, quitting);
        auto m = loaded();
        const qsizetype loads = t->service().requests(recordings).size();
        m->cancel(1);
        // aboutToQuit is a private signal that cannot be emitted from here, so it is called by
        // name, which runs its slots without ending the application. In this case the model is
        // still alive; in the other it is destroyed with the withdrawal pending.
        if (quitting)
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        else
            m.reset();
        // The errands must be finished before the requests are counted. One more than before means
        // the cancel post alone, with no reload behind it.
        QVERIFY(Errands::finish());
        QCOMPARE(t->service().requests(recordings).size(), loads + 1);
        QCOMPARE(QJsonDocument::fromJson(t->service().requests(recordings).at(loads).body).object(),
                 (QJsonObject{{u"action"_s, u"cancel"_s}, {u"job_id"_s, u"j2"_s}}));
        // Steps past the normal end of the wait, then destroys the model that outlived the quit
        // signal: neither may send the post again. When the page went first, m is already empty
        // and this reset() does nothing.
        Clock::instance().advance(RecordingsModel::undoMs);
        m.reset();
        TestService::waitForReplies();
        QCOMPARE(t->service().requests(recordings).size(), loads + 1);
    }

    // The actions run one after another on the same model, so each expected text builds on the
    // steps before it. They go through the outcomes in turn: success, refusal, success without a
    // message, and no answer.
    void actionsReloadAndSayWhatHappened()
    {
        auto m = loaded();
        m->cancel(1);
        Clock::instance().advance(RecordingsModel::undoMs);
        QTRY_COMPARE(m->status(), u"Enregistrement retiré."_s);
        QTRY_COMPARE(m->places(), u"🎟️ Places restantes : 4 sur 5"_s);
        // Index 0 is the first load, so index 1 is the cancel post.
        QCOMPARE(QJsonDocument::fromJson(t->service().requests(recordings).at(1).body).object(),
                 (QJsonObject{{u"action"_s, u"cancel"_s}, {u"job_id"_s, u"j2"_s}}));
        m->recover(0);
        QTRY_COMPARE(m->status(), u"Enregistrement récupéré."_s);
        QTRY_COMPARE(m->catchUp(), u"Rattraper (1 restant(s))"_s);
        // Each action ends with a reload: a script for the next action waits until it has come.
        const auto acted = [this](qsizetype before) {
            QTRY_COMPARE(t->service().requests(recordings).size(), before + 2);
        };
        // The code quota_full does not reach the page: a general refusal text is shown in its
        // place.
        steer(R"({"refuse":"quota_full"})");
        qsizetype before = t->service().requests(recordings).size();
        m->book(0);
        QTRY_COMPARE(m->status(), u"Action refusée par le service."_s);
        acted(before);
        t->service().script(recordings, {Scripted::with(Reply::json(QJsonObject{{u"ok"_s, true}}))});
        before = t->service().requests(recordings).size();
        m->book(0);
        QTRY_COMPARE(m->status(), QString()); // no message clears the last one
        acted(before);
        // The post and its reload both go unanswered.
        t->service().standing(recordings, Scripted::drop());
        m->book(0);
        QTRY_COMPARE(m->status(), u"Vérifie ta connexion, puis réessaie."_s);
    }

    // 1741006800 is 13:00 UTC, and Paris is an hour ahead in winter, so it shows as 14:00; the
    // end, 7200 seconds later, shows as 16:00. Missing times read as 0, the start of 1970 in UTC,
    // which is 01:00 in Paris.
    void when()
    {
        // Monday 3 March 2025, 14:00 to 16:00 in Paris.
        const J slot = J::parse(R"({"start_ts":1741006800,"end_ts":1741014000})");
        QCOMPARE(RecordingsModel::when(slot), u"lun. 3 mars · 14:00 - 16:00"_s);
        QCOMPARE(RecordingsModel::when(J::parse("{}")), u"jeu. 1 janv. · 01:00 - 01:00"_s);
    }
};

int main(int argc, char **argv)
{
    // Has to come before the first conversion to local time, because the zone may be read once and
    // then kept. The ready-made QTEST mains leave no place for this step.
    qputenv("TZ", "Europe/Paris"); // the page shows the computer's time zone
    QCoreApplication app(argc, argv);
    RecordingsModelTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "RecordingsModelTest.moc"

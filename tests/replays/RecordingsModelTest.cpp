// SPDX-License-Identifier: GPL-3.0-or-later
// The recordings page's model against the development service's recordings.

#include "RecordingsModel.h"
#include "Site.h"
#include "TestService.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
const QString recordings = u"/api/v1/recordings.php"_qs;

QStringList titles(const RecordingList &list)
{
    QStringList out;
    for (const RecordingList::Row &row : list.rows())
        out.append(row.title + (row.watchable ? u" ▶" : u""));
    return out;
}
} // namespace

class RecordingsModelTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;

    void steer(const QByteArray &json)
    {
        QVERIFY(QCoro::waitFor(Site::api(u"/_dev/recordings"_qs, json, u"application/json"_qs)).ok());
    }
    // The next load answers this instead of the service's state.
    void answer(const QJsonObject &json) { t->service().script(recordings, {Scripted::with(Reply::json(json))}); }
    std::unique_ptr<RecordingsModel> loaded()
    {
        auto m = std::make_unique<RecordingsModel>();
        for (QAbstractItemModel *list : {static_cast<QAbstractItemModel *>(m->mine()), static_cast<QAbstractItemModel *>(m->recoverable()),
                                         static_cast<QAbstractItemModel *>(m->slotList())})
            new QAbstractItemModelTester(list, QAbstractItemModelTester::FailureReportingMode::QtTest, m.get());
        QCoro::waitFor(m->fetch());
        return m;
    }

private Q_SLOTS:
    void initTestCase()
    {
        t = std::make_unique<TestService>();
    }
    void init()
    {
        t->reset();
        t->signIn();
    }

    void demo()
    {
        auto m = loaded();
        QVERIFY(m->loaded() && m->enabled());
        QCOMPARE(m->places(), u"🎟️ Places restantes : 3 sur 5"_qs);
        QVERIFY(m->canBook());
        // The failed recording is left out; only the ready one can be watched.
        QCOMPARE(titles(*m->mine()), (QStringList{u"Prime de samedi ▶"_qs, u"Nuit au jardin"_qs,
                                                  u"Le petit-déjeuner"_qs, u"Le réveil"_qs}));
        QVERIFY(m->mine()->rows().at(0).sub.startsWith(u"✅ Prêt · "));
        QVERIFY(m->mine()->rows().at(3).sub.startsWith(u"⏳ En finalisation · "));
        QCOMPARE(m->catchUp(), u"Rattraper (2 restant(s))"_qs);
        QCOMPARE(m->slotList()->rowCount(), 30); // of 45
        QCOMPARE(m->watch(0), (QVariantMap{{u"vid"_qs, u"rec-j1"_qs}, {u"label"_qs, u"Prime de samedi"_qs},
                                           {u"recording"_qs, true}}));
        QVERIFY(m->watch(1).isEmpty());
    }

    void states_data()
    {
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("vod");
        QTest::addColumn<QString>("shown"); // the title, with ▶ when it can be watched; "" left out
        QTest::newRow("ready") << QJsonValue(u"ready"_qs) << u"v1"_qs << u"R ▶"_qs;
        QTest::newRow("ready without vod_id") << QJsonValue(u"ready"_qs) << QString() << u"R"_qs;
        QTest::newRow("scheduled") << QJsonValue(u"scheduled"_qs) << QString() << u"R"_qs;
        QTest::newRow("failed") << QJsonValue(u"failed"_qs) << QString() << QString();
        QTest::newRow("a number") << QJsonValue(3) << QString() << QString();
        QTest::newRow("none") << QJsonValue() << QString() << QString();
    }
    void states()
    {
        QFETCH(QJsonValue, status);
        QFETCH(QString, vod);
        QFETCH(QString, shown);
        answer({{u"enabled"_qs, true},
                {u"mine"_qs, QJsonArray{QJsonObject{{u"id"_qs, u"j"_qs}, {u"label"_qs, u"R"_qs},
                                                    {u"status"_qs, status}, {u"vod_id"_qs, vod}}}}});
        auto m = loaded();
        QCOMPARE(titles(*m->mine()), shown.isEmpty() ? QStringList() : QStringList{shown});
    }

    void places_data()
    {
        QTest::addColumn<QJsonValue>("quota");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("canBook");
        QTest::newRow("none") << QJsonValue() << u"🎟️ Places restantes : 0 sur 0"_qs << false;
        QTest::newRow("negative") << QJsonValue(QJsonObject{{u"remaining"_qs, -1}, {u"quota"_qs, 5}})
                                  << u"🎟️ Places restantes : -1 sur 5"_qs << true;
        QTest::newRow("all taken") << QJsonValue(QJsonObject{{u"remaining"_qs, 0}, {u"quota"_qs, 5}})
                                   << u"🎟️ Places restantes : 0 sur 5"_qs << false;
    }
    void places()
    {
        QFETCH(QJsonValue, quota);
        QFETCH(QString, line);
        QFETCH(bool, canBook);
        steer(QJsonDocument(QJsonObject{{u"quota"_qs, quota}}).toJson());
        auto m = loaded();
        QCOMPARE(m->places(), line);
        QCOMPARE(m->canBook(), canBook);
    }

    void disabled()
    {
        steer(R"({"enabled":false})");
        auto m = loaded();
        QVERIFY(m->loaded());
        QVERIFY(!m->enabled());
    }

    void bookSendsWholeSecondsAndTexts()
    {
        answer({{u"enabled"_qs, true},
                {u"quota"_qs, QJsonObject{{u"remaining"_qs, 2}, {u"quota"_qs, 5}}},
                {u"slots"_qs, QJsonArray{QJsonObject{{u"label"_qs, u"Nuit"_qs}, {u"program"_qs, 24},
                                                     {u"scene"_qs, u"jardin"_qs}, {u"start_ts"_qs, 1741006800.7},
                                                     {u"end_ts"_qs, 1741014000.2}}}}});
        auto m = loaded();
        m->book(0);
        QTRY_COMPARE(t->service().requests(recordings).size(), 3); // the load, the post, the reload
        const RecordedRequest post = t->service().requests(recordings).at(1);
        QCOMPARE(post.method, u"POST"_qs);
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(post.body).object();
        QCOMPARE(body, (QJsonObject{{u"action"_qs, u"book"_qs}, {u"program"_qs, u"24"_qs}, {u"scene"_qs, u"jardin"_qs},
                                    {u"label"_qs, u"Nuit"_qs}, {u"start_ts"_qs, 1741006800}, {u"end_ts"_qs, 1741014000}}));
        QVERIFY(post.body.contains("\"start_ts\":1741006800,") || post.body.contains("\"start_ts\":1741006800}"));
        QTRY_COMPARE(m->status(), u"Créneau programmé."_qs);
    }

    void actionsReloadAndSayWhatHappened()
    {
        auto m = loaded();
        m->cancel(1);
        QTRY_COMPARE(m->status(), u"Enregistrement retiré."_qs);
        QTRY_COMPARE(m->places(), u"🎟️ Places restantes : 4 sur 5"_qs);
        QCOMPARE(QJsonDocument::fromJson(t->service().requests(recordings).at(1).body).object(),
                 (QJsonObject{{u"action"_qs, u"cancel"_qs}, {u"job_id"_qs, u"j2"_qs}}));
        m->recover(0);
        QTRY_COMPARE(m->status(), u"Enregistrement récupéré."_qs);
        QTRY_COMPARE(m->catchUp(), u"Rattraper (1 restant(s))"_qs);
        // Each action ends with a reload: a script for the next action waits until it has come.
        const auto acted = [this](qsizetype before) {
            QTRY_COMPARE(t->service().requests(recordings).size(), before + 2);
        };
        steer(R"({"refuse":"quota_full"})");
        qsizetype before = t->service().requests(recordings).size();
        m->book(0);
        QTRY_COMPARE(m->status(), u"Action refusée par le service."_qs);
        acted(before);
        t->service().script(recordings, {Scripted::with(Reply::json(QJsonObject{{u"ok"_qs, true}}))});
        before = t->service().requests(recordings).size();
        m->book(0);
        QTRY_COMPARE(m->status(), QString()); // no message clears the last one
        acted(before);
        // The post and its reload both go unanswered.
        t->service().script(recordings, {Scripted::drop(), Scripted::drop()});
        m->book(0);
        QTRY_COMPARE(m->status(), u"Vérifie ta connexion, puis réessaie."_qs);
    }

    void when()
    {
        // Monday 3 March 2025, 14:00 to 16:00 in Paris.
        const J slot = J::parse(R"({"start_ts":1741006800,"end_ts":1741014000})");
        QCOMPARE(RecordingsModel::when(slot), u"lun. 3 mars · 14:00 - 16:00"_qs);
        QCOMPARE(RecordingsModel::when(J::parse("{}")), u"jeu. 1 janv. · 01:00 - 01:00"_qs);
    }
};

int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Paris"); // the page shows the computer's time zone
    QCoreApplication app(argc, argv);
    RecordingsModelTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "RecordingsModelTest.moc"

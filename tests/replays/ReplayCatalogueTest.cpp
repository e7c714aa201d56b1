// SPDX-License-Identifier: GPL-3.0-or-later
// The replay catalogue against the development service's replays.

#include "Cells.h"
#include "ReplayCatalogue.h"
#include "ResumeStore.h"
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
// Checks the replay catalogue: the query a load sends, the programme and month chips, the texts of
// the rows and what remains after a failure. loaded() waits for the first fetch, whose answer
// picks the programme and the month that the next fetch sends back. Choosing a chip starts a load
// by itself, so its effects are awaited with QTRY, while a direct fetch() is awaited with
// QCoro::waitFor. Replies come from the service's state, altered with steer(), or from a script
// set just before the request. Durations and row lines are checked through static methods, without
// a load.
const QString catalogue = u"/api/v1/replays.php"_s;

J item(const QByteArray &json)
{
    return J::parse(json);
}

// Adds a * to the label of the current chip, so that one list comparison covers the order, the
// labels and the choice.
QStringList texts(const Rows *chips)
{
    QStringList out;
    for (int i = 0; i < chips->count(); ++i)
        out.append(cell(chips, i, "label").toString() + (cell(chips, i, "current").toBool() ? u"*" : u""));
    return out;
}
} // namespace

class ReplayCatalogueTest : public ServiceFixture
{
    Q_OBJECT
    QString lastQuery() { return t->service().requests(catalogue).last().query; }
    void steer(const QByteArray &json) { control(u"/_dev/replays"_s, json); }
    // The catalogue is itself a list model and offers two more for its chips, so three testers are
    // attached. They are set up before the fetch, to check the first filling, and are children of
    // the catalogue, so they go with it.
    std::unique_ptr<ReplayCatalogue> loaded()
    {
        auto c = std::make_unique<ReplayCatalogue>();
        // The element type is spelled out because pointers to different classes do not deduce to
        // one list type.
        for (QAbstractItemModel *list :
             std::initializer_list<QAbstractItemModel *>{c.get(), c->programmes(), c->months()})
            new QAbstractItemModelTester(list, QAbstractItemModelTester::FailureReportingMode::QtTest, c.get());
        QCoro::waitFor(c->fetch());
        return c;
    }

private Q_SLOTS:
    void initTestCase() { startService(); }
    void init() { freshStart(); }

    // The first load knows no programme yet and sends an empty query. Its answer brings prime and
    // 2026-12, and the second fetch sends both.
    void queries()
    {
        auto c = loaded();
        QCOMPARE(t->service().requests(catalogue).first().query, QString()); // "/api/v1/replays.php?"
        QCOMPARE(t->service().requests(catalogue).first().header("Referer"), (t->origin() + u"/replays.php").toUtf8());
        QCOMPARE(c->programme(), u"prime"_s);
        QCoro::waitFor(c->fetch());
        QCOMPARE(lastQuery(), u"p=prime&mois=2026-12"_s);
        // These keys show that values are percent-encoded: a bare & would start a new parameter,
        // and é goes out as its two UTF-8 bytes, %C3%A9.
        const std::pair<QString, QString> programmes[] = {
            {u"best of"_s, u"p=best%20of"_s}, {u"a&b"_s, u"p=a%26b"_s}, {u"été"_s, u"p=%C3%A9t%C3%A9"_s}};
        for (const auto &[key, query] : programmes) {
            // Each turn waits for its own query before the next choice, since lastQuery() sees
            // just the latest request.
            c->chooseProgramme(key); // clears the month
            QTRY_COMPARE(lastQuery(), query);
        }
        // The month's query is built from the current programme, so it must not be chosen until
        // the answer has replaced "été" with prime.
        QTRY_COMPARE(c->programme(), u"prime"_s); // once the answer came
        c->chooseMonth(u"2026-11"_s);
        QTRY_COMPARE(lastQuery(), u"p=prime&mois=2026-11"_s); // "été" is unknown: the service chose prime
    }

    // The month chips follow the programme: two for prime, none for quotidienne, three for best
    // of. Each wait is for a count that differs from the one before, so the old chips cannot
    // satisfy it.
    void chips()
    {
        auto c = loaded();
        QCOMPARE(texts(c->programmes()), (QStringList{u"🌟 Prime*"_s, u"📺 Quotidienne"_s, u"🏆 Best of & bonus"_s}));
        QCOMPARE(texts(c->months()), (QStringList{u"Décembre 2026*"_s, u"Novembre 2026"_s}));
        c->chooseProgramme(u"quotidienne"_s);
        QTRY_COMPARE(c->months()->count(), 0); // one month: no chips
        QCOMPARE(texts(c->programmes()).at(1), u"📺 Quotidienne*"_s);
        c->chooseProgramme(u"best of"_s);
        QTRY_COMPARE(texts(c->months()).size(), 3);
        c->chooseMonth(u"2026-10"_s);
        QTRY_COMPARE(texts(c->months()).at(2), u"Octobre 2026*"_s);
    }

    // The chosen chip lights before the answer, and stays lit when the load fails (a retry sends it).
    void choiceShowsAtOnce()
    {
        auto c = loaded();
        t->service().script(catalogue, {Scripted::with(Reply::error(500, u"oops"_s))});
        c->chooseProgramme(u"quotidienne"_s);
        // Read before anything is awaited, so the star has moved through the choice alone and not
        // through an answer.
        QCOMPARE(texts(c->programmes()), (QStringList{u"🌟 Prime"_s, u"📺 Quotidienne*"_s, u"🏆 Best of & bonus"_s}));
        QTRY_VERIFY(c->failed());
        QCOMPARE(texts(c->programmes()).at(1), u"📺 Quotidienne*"_s);
        // The failed choice is still what a retry asks for. There is no mois in it, because
        // choosing a programme clears the month.
        QCOMPARE(c->path(), QString(catalogue + u"?p=quotidienne"));
        // The failed load brought no new months, so prime's chips are still there and index 1 is
        // November.
        c->chooseMonth(u"2026-11"_s);
        QCOMPARE(texts(c->months()).at(1), u"Novembre 2026*"_s);
    }

    // A null count takes the whole line away rather than showing zero.
    void allowance()
    {
        auto c = loaded();
        QCOMPARE(c->allowance(), u"🎟️ Replays gratuits restants aujourd'hui : 2 sur 3"_s);
        steer(R"({"left":null})");
        QCoro::waitFor(c->fetch());
        QCOMPARE(c->allowance(), QString());
    }

    void rows()
    {
        auto c = loaded();
        QCOMPARE(c->rowCount(), 5);
        const auto at = [&c](int row, int role) { return c->data(c->index(row), role); };
        QCOMPARE(at(0, ReplayCatalogue::LabelRole).toString(), u"Prime du 12/12"_s);
        QCOMPARE(at(0, ReplayCatalogue::DetailRole).toString(), u"Prime · 12/12 · 3 min"_s);
        QCOMPARE(at(1, ReplayCatalogue::StatusRole).toString(), u"Gratuit dans 1 min, tout de suite en VIP"_s);
        QCOMPARE(at(2, ReplayCatalogue::ToneRole).toInt(), int(ReplayCatalogue::Alert));
        QCOMPARE(at(3, ReplayCatalogue::StatusRole).toString(), u"En préparation"_s);
        // The identifier is compared as text, leading zero included. Row 1 is not free yet but
        // still gives a map, so that wait alone does not make a row unplayable.
        QCOMPARE(c->playable(0).value(u"vid"_s).toString(), u"02026120"_s);
        QVERIFY(!c->playable(1).isEmpty());
        QVERIFY(c->playable(2).isEmpty()); // gone
        QVERIFY(c->playable(3).isEmpty()); // in preparation
        QVERIFY(!at(0, ReplayCatalogue::ResumableRole).toBool());
        // The limit for resuming lies at 5: a saved 5.5 counts, an exact 5 does not.
        ResumeStore::save(u"02026120"_s, 5.5);
        QCoro::waitFor(c->fetch()); // the list shown again
        QVERIFY(at(0, ReplayCatalogue::ResumableRole).toBool());
        // No fetch follows this save: the role must reflect the store when it is asked, not a
        // value kept from the last load.
        ResumeStore::save(u"02026120"_s, 5);
        QVERIFY(!at(0, ReplayCatalogue::ResumableRole).toBool());
    }

    // A failed load raises the flag but leaves the five rows in place. The single scripted error
    // is used up by the first fetch, so the second gets a normal answer and clears the flag.
    void failureKeepsTheCatalogue()
    {
        auto c = loaded();
        t->service().script(catalogue, {Scripted::with(Reply::error(500, u"oops"_s))});
        QCoro::waitFor(c->fetch());
        QVERIFY(c->failed());
        QCOMPARE(c->rowCount(), 5);
        QCoro::waitFor(c->fetch());
        QVERIFY(!c->failed());
    }

    // QTest checks the type of each value against its column, so the numbers are written as qint64
    // and not as plain int literals.
    void dur_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Zero gives no text at all. Below an hour the minutes are rounded to the nearest: 89 / 60
        // is 1.48 and gives 1, 3599 / 60 is 59.98 and gives 60. With hours the minutes take two
        // digits, so 3660 is "1 h 01".
        QTest::newRow("0") << qint64(0) << QString();
        QTest::newRow("89") << qint64(89) << u"1 min"_s;
        QTest::newRow("1500") << qint64(1500) << u"25 min"_s;
        QTest::newRow("3599") << qint64(3599) << u"60 min"_s;
        QTest::newRow("3660") << qint64(3660) << u"1 h 01"_s;
        QTest::newRow("5400") << qint64(5400) << u"1 h 30"_s;
        QTest::newRow("7199") << qint64(7199) << u"1 h 60"_s;
    }
    void dur()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ReplayCatalogue::dur(seconds), text);
    }

    void rowLines_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("tone");
        // Copied to int because the tone column holds int, and a row's values must match the type
        // of their column.
        const int plain = ReplayCatalogue::Plain, alert = ReplayCatalogue::Alert, notice = ReplayCatalogue::Notice;
        QTest::newRow("only a duration") << QByteArray(R"({"duration":1500,"ready":true})") << u"25 min"_s << QString()
                                         << plain;
        // A part that is missing is left out together with its separator, so no " · " trails after
        // the date.
        QTest::newRow("no duration") << QByteArray(R"({"kind":"Prime","date":"12/12","ready":true})")
                                     << u"Prime · 12/12"_s << QString() << plain;
        QTest::newRow("nothing") << QByteArray(R"({"ready":true,"duration":0})") << QString() << QString() << plain;
        // Minutes until free are cut, not rounded up, but never fall below 1: 90 s gives 1, and 30
        // s gives 1 instead of 0. They are not turned into hours either, as 3600 s stays 60 min.
        QTest::newRow("free in 90 s") << QByteArray(R"({"ready":true,"public_in":90})") << QString()
                                      << u"Gratuit dans 1 min, tout de suite en VIP"_s << notice;
        QTest::newRow("free in 3600 s") << QByteArray(R"({"ready":true,"public_in":3600})") << QString()
                                        << u"Gratuit dans 60 min, tout de suite en VIP"_s << notice;
        QTest::newRow("free in 30 s") << QByteArray(R"({"ready":true,"public_in":30})") << QString()
                                      << u"Gratuit dans 1 min, tout de suite en VIP"_s << notice;
        // The order of the checks shows in these last two rows: dead wins over ready, and not
        // being ready wins over public_in, whose 90 seconds are not mentioned.
        QTest::newRow("dead and ready") << QByteArray(R"({"ready":true,"dead":true,"dead_reason":"Retiré"})")
                                        << QString() << u"Retiré"_s << alert;
        QTest::newRow("not ready") << QByteArray(R"({"ready":false,"public_in":90})") << QString()
                                   << u"En préparation"_s << notice;
    }
    void rowLines()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, detail);
        QFETCH(QString, status);
        QFETCH(int, tone);
        QCOMPARE(ReplayCatalogue::detail(item(json)), detail);
        // The text and its tone come back together, so both are checked from one call.
        const auto [text, shownTone] = ReplayCatalogue::status(item(json));
        QCOMPARE(text, status);
        QCOMPARE(int(shownTone), tone);
    }
};

// Runs the tests under a QCoreApplication, with no GUI; it provides the event loop that the
// fetches and the QTRY waits need.
QTEST_GUILESS_MAIN(ReplayCatalogueTest)
#include "ReplayCatalogueTest.moc"

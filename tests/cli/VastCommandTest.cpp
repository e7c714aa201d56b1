// SPDX-License-Identifier: GPL-3.0-or-later
// `velmora vast` against the development service's ad tags.

#include "ServiceFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the program with `vast` put before each test's arguments, then checks its exit code,
// standard output and error text. One service is started for the whole class and reset before each
// test, so the ping count in the no-ad test doesn't depend on what ran earlier. The expected exit
// codes are 0 for an ad or the help, 1 for no ad and 2 for a usage error.
class VastCommandTest : public ServiceFixture
{
    Q_OBJECT

    static ProgramRun vast(const QStringList &args) { return TestService::runProgram(QStringList{u"vast"_s} + args); }

private Q_SLOTS:
    void initTestCase() { startService(); }
    void init() { service().reset(); }

    void printsTheAdAsOneJsonObject()
    {
        const ProgramRun r = vast({t->origin() + u"/vast/wrapper?depth=1&to=inline"});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.endsWith("}\n"));
        QCOMPARE(r.out.count('\n'), 1);
        const QJsonObject ad = QJsonDocument::fromJson(r.out).object();
        // QJsonObject returns its keys sorted, so this list must stay alphabetical; an extra key
        // fails as much as a missing one.
        QCOMPARE(ad.keys(),
                 QStringList({u"clickThrough"_s, u"clickTracking"_s, u"duration"_s, u"errors"_s, u"impressions"_s,
                              u"mediaUrl"_s, u"skipOffset"_s, u"tracking"_s}));
        QCOMPARE(ad[u"mediaUrl"].toString(), QString(t->origin() + u"/media/ads/ad15_1280.mp4"));
        QCOMPARE(ad[u"duration"].toDouble(), 15.0);
        // True only for an explicit JSON null: an absent key would read as undefined.
        QVERIFY(ad[u"skipOffset"].isNull());
        QCOMPARE(ad[u"clickThrough"].toString(), QString(t->origin() + u"/abonnement/"));
        // With depth=1 there is one wrapper around the inline ad, and the lists of two hold the
        // addresses of both levels.
        QCOMPARE(ad[u"impressions"].toArray().size(), 2);
        QCOMPARE(ad[u"errors"].toArray().size(), 2);
        QCOMPARE(ad[u"clickTracking"].toArray().size(), 2);
        const QJsonObject tracking = ad[u"tracking"].toObject();
        QCOMPARE(tracking[u"start"].toArray().size(), 2);
        QCOMPARE(tracking[u"firstQuartile"].toArray().size(), 1);
        QVERIFY(tracking[u"firstQuartile"].toArray().first().toString().endsWith(u"ev=firstQuartile&ad=i15"));
    }

    void preferShortAndSkipOffset()
    {
        ProgramRun r = vast({u"--prefer-short"_s, t->origin() + u"/vast/pod"});
        QCOMPARE(r.exit, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out)[u"mediaUrl"].toString(),
                 QString(t->origin() + u"/media/ads/ad15_1280.mp4"));
        r = vast({t->origin() + u"/vast/inline?d=30&skip=pct"});
        // A percentage comes out in seconds: 7.5 is a quarter of the 30 asked for with d=30.
        QCOMPARE(QJsonDocument::fromJson(r.out)[u"skipOffset"].toDouble(), 7.5);
    }

    void noAdPrintsNullAfterItsPings()
    {
        const ProgramRun r = vast({t->origin() + u"/vast/wrapper?depth=2&to=empty"});
        QCOMPARE(r.exit, 1);
        QCOMPARE(r.out, "null\n");
        // The command ended only once its error pings had been answered.
        const QList<RecordedRequest> pings = service().requests(u"/vast/ping"_s);
        // Two wrappers, one error ping each. The count is read once, without waiting, so a ping
        // arriving after the exit would fail here.
        QCOMPARE(pings.size(), 2);
        for (const RecordedRequest &p : pings)
            QVERIFY(p.query.endsWith(u"&code=303"));
    }

    void helpExitsZero()
    {
        const ProgramRun r = vast({u"--help"_s});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.contains("--prefer-short"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no tag") << QStringList();
        QTest::newRow("two tags") << QStringList{u"http://a/"_s, u"http://b/"_s};
        QTest::newRow("unknown option") << QStringList{u"--short"_s, u"http://a/"_s};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const ProgramRun r = vast(args);
        QCOMPARE(r.exit, 2);
        // Errors go to the error stream alone, so a reader of the JSON output never gets a message
        // in its place.
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("velmora vast: "));
    }
};

// Needs no display: the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(VastCommandTest)
#include "VastCommandTest.moc"

// `velmora vast` against the development service's ad tags.

#include "TestService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Runs the `vast` subcommand through TestService::runProgram and checks its exit code, its output
// and, for usage errors, its error text. One TestService serves the whole class, and init() resets
// the service before each test so that recorded requests belong to the test that reads them. The
// exit codes expected are 0 for an ad or the help, 1 for no ad and 2 for wrong arguments.
class VastCommandTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;

    DevService &service() { return t->service(); }

    static ProgramRun vast(const QStringList &args) { return TestService::runProgram(QStringList{u"vast"_qs} + args); }

private Q_SLOTS:
    void initTestCase() { t = std::make_unique<TestService>(); }
    void init() { service().reset(); }

    void printsTheAdAsOneJsonObject()
    {
        const ProgramRun r = vast({t->origin() + u"/vast/wrapper?depth=1&to=inline"});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.endsWith("}\n"));
        // With the check above, this shows that the object is compact JSON on a single line, so a
        // caller can read one line and have it all.
        QCOMPARE(r.out.count('\n'), 1);
        const QJsonObject ad = QJsonDocument::fromJson(r.out).object();
        // QJsonObject gives its keys sorted, so this list must stay alphabetical. A key with a
        // null value counts too: skipOffset is listed here although it is null below.
        QCOMPARE(ad.keys(), QStringList({u"clickThrough"_qs, u"clickTracking"_qs, u"duration"_qs, u"errors"_qs,
                                         u"impressions"_qs, u"mediaUrl"_qs, u"skipOffset"_qs, u"tracking"_qs}));
        QCOMPARE(ad[u"mediaUrl"].toString(), QString(t->origin() + u"/media/ads/ad15_1280.mp4"));
        QCOMPARE(ad[u"duration"].toDouble(), 15.0);
        QVERIFY(ad[u"skipOffset"].isNull());
        QCOMPARE(ad[u"clickThrough"].toString(), QString(t->origin() + u"/abonnement/"));
        // With depth=1 one address comes from the wrapper and one from the inline ad;
        // firstQuartile has one only, from the inline ad i15.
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
        ProgramRun r = vast({u"--prefer-short"_qs, t->origin() + u"/vast/pod"});
        QCOMPARE(r.exit, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out)[u"mediaUrl"].toString(), QString(t->origin() + u"/media/ads/ad15_1280.mp4"));
        r = vast({t->origin() + u"/vast/inline?d=30&skip=pct"});
        // The offset comes out in seconds: 7.5 is a quarter of the 30 second ad.
        QCOMPARE(QJsonDocument::fromJson(r.out)[u"skipOffset"].toDouble(), 7.5);
    }

    void noAdPrintsNullAfterItsPings()
    {
        const ProgramRun r = vast({t->origin() + u"/vast/wrapper?depth=2&to=empty"});
        QCOMPARE(r.exit, 1);
        QCOMPARE(r.out, "null\n");
        // The command ended only once its error pings had been answered.
        const QList<RecordedRequest> pings = service().requests(u"/vast/ping"_qs);
        // One ping for each of the two wrappers passed before the empty document.
        QCOMPARE(pings.size(), 2);
        for (const RecordedRequest &p : pings)
            QVERIFY(p.query.endsWith(u"&code=303"));
    }

    void helpExitsZero()
    {
        const ProgramRun r = vast({u"--help"_qs});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.contains("--prefer-short"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no tag") << QStringList();
        QTest::newRow("two tags") << QStringList{u"http://a/"_qs, u"http://b/"_qs};
        QTest::newRow("unknown option") << QStringList{u"--short"_qs, u"http://a/"_qs};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const ProgramRun r = vast(args);
        QCOMPARE(r.exit, 2);
        // Standard output stays empty on a usage error, so a caller that parses it does not take
        // the message for an ad.
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("velmora vast: "));
    }
};

QTEST_GUILESS_MAIN(VastCommandTest)
#include "VastCommandTest.moc"

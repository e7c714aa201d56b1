// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdaptiveQuality.h"

#include <QTest>

using Variants = QList<AdaptiveQuality::Variant>;

namespace {

// Readings once a second from `from` to before `to` (seconds), at `kBps` kB/s with `buffered` seconds ahead.
struct Line
{
    // The range is half open: {1, 10} gives readings at seconds 1 to 9. Adjoining lines such as
    // {1, 10} and {10, 11} therefore never both speak in one second.
    int from, to;
    double kBps, buffered;
};

// A switch the chooser asked for: when (s), to which variant.
using Switches = QList<std::pair<int, int>>;

// The service's three qualities: 480p, 540p, 720p.
const Variants three{{200'200, 480, {}}, {310'200, 540, {}}, {475'200, 720, {}}};

} // namespace

// These types travel as columns of test data, which QTest stores through the meta-type system. The
// alias Switches also keeps the comma of std::pair<int, int> out of the macro's argument.
Q_DECLARE_METATYPE(Variants)
Q_DECLARE_METATYPE(QList<Line>)
Q_DECLARE_METATYPE(Switches)

class AdaptiveQualityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsMasterPlaylists_data()
    {
        QTest::addColumn<QByteArray>("master");
        QTest::addColumn<Variants>("variants");
        // The height is the part of RESOLUTION after the x, the comma inside CODECS does not split
        // the attributes, and the blank line between variants is skipped.
        QTest::newRow("as ffmpeg writes it")
            << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=200200,RESOLUTION=854x480,CODECS=\"avc1.42c01e,mp4a.40.2\"\n"
                          "/live/480/index.m3u8?n=a\n\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=475200,RESOLUTION=1280x720,CODECS=\"avc1.42c01f,mp4a.40.2\"\n"
                          "/live/hd/index.m3u8?n=a\n")
            << Variants{{200'200, 480, "/live/480/index.m3u8?n=a"}, {475'200, 720, "/live/hd/index.m3u8?n=a"}};
        // Neither the quoted BANDWIDTH=9 nor AVERAGE-BANDWIDTH=5 may pass for the bandwidth, which
        // is 800000. Without RESOLUTION the height is 0. The variants keep the playlist's order,
        // here the higher one first, and the addresses lose their carriage return.
        QTest::newRow("quoted commas, CRLF, average first")
            << QByteArray(
                   "#EXTM3U\r\n#EXT-X-STREAM-INF:CODECS=\"a,BANDWIDTH=9\",AVERAGE-BANDWIDTH=5,BANDWIDTH=800000\r\n"
                   "hi.m3u8\r\n#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=640x360\r\nlo.m3u8\r\n")
            << Variants{{800'000, 0, "hi.m3u8"}, {300'000, 360, "lo.m3u8"}};
        QTest::newRow("a media playlist: no variants")
            << QByteArray("#EXTM3U\n#EXTINF:2.0,\nseg.ts?s=1\n") << Variants{};
        // One unusable variant empties the whole list, although a.m3u8 before it is complete.
        QTest::newRow("no BANDWIDTH") << QByteArray(
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\na.m3u8\n#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=1\nb.m3u8\n")
                                      << Variants{};
        QTest::newRow("BANDWIDTH not a number")
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=fast\na.m3u8\n") << Variants{};
        QTest::newRow("BANDWIDTH negative")
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=-5\na.m3u8\n") << Variants{};
        // The first tag is followed by another tag instead of an address, so b.m3u8 is not kept
        // either.
        QTest::newRow("variant without address")
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n#EXT-X-STREAM-INF:BANDWIDTH=2\nb.m3u8\n")
            << Variants{};
        QTest::newRow("last variant without address")
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2\n")
            << Variants{};
        QTest::newRow("an HTML page") << QByteArray("<html>#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8</html>") << Variants{};
        QTest::newRow("empty") << QByteArray() << Variants{};
        // The open quote takes in BANDWIDTH=7, which leaves the variant without a bandwidth.
        QTest::newRow("unclosed quote") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:CODECS=\"a,BANDWIDTH=7\na.m3u8\n")
                                        << Variants{};
        // An unreadable resolution costs only the height, which becomes 0; the variant itself
        // stays.
        QTest::newRow("odd resolution") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=7,RESOLUTION=big\na.m3u8\n")
                                        << Variants{{7, 0, "a.m3u8"}};
    }
    void readsMasterPlaylists()
    {
        QFETCH(QByteArray, master);
        QFETCH(Variants, variants);
        const Variants read = AdaptiveQuality::variantsOf(master);
        // The sizes come first: a failed QCOMPARE leaves the function, so the loop cannot index
        // past the expected list.
        QCOMPARE(read.size(), variants.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            QCOMPARE(read[i].bitsPerSecond, variants[i].bitsPerSecond);
            QCOMPARE(read[i].height, variants[i].height);
            QCOMPARE(read[i].uri, variants[i].uri);
        }
    }

    // A play of one minute or more, on the test clock: the readings of the line, the stalls, and
    // the switches the chooser asks for.
    void followsTheLine_data()
    {
        // An index into `three`, as are the targets in the switches: 0 is 480p, 2 is 720p.
        QTest::addColumn<int>("start"); // the variant the player chose
        QTest::addColumn<QList<Line>>("line");
        QTest::addColumn<QList<int>>("stalls"); // when the player waited for data (s)
        QTest::addColumn<Switches>("switches");
        // 40 kB/s is 320 kbit/s: 480p (200 kbit/s) fits, 540p (310) would need 388 with headroom.
        QTest::newRow("a stall steps down to what the line carries")
            << 2 << QList<Line>{{1, 10, 40, 2}} << QList<int>{10} << Switches{{10, 0}};
        QTest::newRow("one step down without a reading") << 2 << QList<Line>{} << QList<int>{10} << Switches{{10, 1}};
        // 500 kB/s is 4000 kbit/s, enough for 720p by rate alone, yet the stall must still lead
        // down from 2 to 1.
        QTest::newRow("at least one step down on a fast line")
            << 2 << QList<Line>{{1, 10, 500, 1}} << QList<int>{10} << Switches{{10, 1}};
        // After the switch at 10 the stalls at 12 and 14 ask for nothing; the one at 16 counts
        // again and leads to 0.
        QTest::newRow("the wait that follows a switch is the switch's")
            << 2 << QList<Line>{} << QList<int>{10, 12, 14, 16} << Switches{{10, 1}, {16, 0}};
        QTest::newRow("nothing below the lowest") << 0 << QList<Line>{} << QList<int>{10, 30} << Switches{};
        // 100 kB/s carries every variant: one step up after each 20 s of healthy buffer.
        QTest::newRow("a healthy stretch steps up, one variant at a time")
            << 0 << QList<Line>{{1, 61, 100, 5}} << QList<int>{} << Switches{{20, 1}, {40, 2}};
        // The single reading with 1 s buffered, at second 10, restarts the 20 s, so the step up
        // comes at 30 and not at 20.
        QTest::newRow("a low buffer starts the stretch again")
            << 0 << QList<Line>{{1, 10, 100, 5}, {10, 11, 100, 1}, {11, 40, 100, 5}} << QList<int>{}
            << Switches{{30, 1}};
        // The stall at 15 finds no lower variant, so no switch is asked, but the rest still
        // begins: 15 + 120 = 135. The next step needs another 20 s, hence 155.
        QTest::newRow("a stall keeps what lies above away for two minutes")
            << 0 << QList<Line>{{1, 200, 100, 5}} << QList<int>{15} << Switches{{135, 1}, {155, 2}};
        // 45 kB/s is 360 kbit/s, short of the 387.75 that 540p needs with headroom, however
        // healthy the buffer.
        QTest::newRow("no step up that the line does not carry")
            << 0 << QList<Line>{{1, 90, 45, 5}} << QList<int>{} << Switches{};
        QTest::newRow("readings of nothing say nothing of the line")
            << 0 << QList<Line>{{1, 90, 0, 5}} << QList<int>{} << Switches{};
        // 720p stalled at 10 and may return at 10 + 120 = 130, although the line and the buffer
        // would allow it sooner.
        QTest::newRow("a variant that stalled rests two minutes")
            << 2 << QList<Line>{{1, 140, 100, 5}} << QList<int>{10} << Switches{{10, 1}, {130, 2}};
        // 30 kB/s is 240 kbit/s, too little even for 480p with headroom, so the stall goes
        // straight to 0. Only 720p stalled: 540p is free again after 20 healthy seconds, at 30,
        // while 720p waits until 130.
        QTest::newRow("below the one that stalled, no rest") << 2 << QList<Line>{{1, 11, 30, 5}, {11, 140, 100, 5}}
                                                             << QList<int>{10} << Switches{{10, 0}, {30, 1}, {130, 2}};
    }
    void followsTheLine()
    {
        QFETCH(int, start);
        QFETCH(QList<Line>, line);
        QFETCH(QList<int>, stalls);
        QFETCH(Switches, switches);
        AdaptiveQuality chooser;
        chooser.begin(three, start, 0);
        Switches asked;
        // The clock is simulated, in milliseconds for the chooser. 200 s leaves room after the
        // latest expected switch, at 155, to catch one too many.
        for (int second = 1; second <= 200; ++second) {
            for (const Line &l : line) {
                // The chooser takes bytes per second, hence kBps * 1000. It answers the index to
                // switch to, or -1 to stay; -1 also stands in here for a second without a reading.
                const int to =
                    second >= l.from && second < l.to ? chooser.reading(second * 1000, l.kBps * 1000, l.buffered) : -1;
                if (to >= 0)
                    asked.append({second, to});
            }
            // Comes after the reading of the same second, so a stall at 10 is judged with the
            // reading taken at 10, if there is one.
            if (stalls.contains(second)) {
                const int to = chooser.stalled(second * 1000);
                if (to >= 0)
                    asked.append({second, to});
            }
        }
        QCOMPARE(asked, switches);
        // The chooser must count its last request as the variant now playing; without a switch
        // there is no back() to compare with.
        if (!switches.isEmpty())
            QCOMPARE(chooser.playing(), switches.back().second);
    }

    // A variant fits when the line carries 1.25 times its rate: 200,200 needs 250,250, 310,200
    // needs 387,750 and 475,200 needs 594,000 bit/s.
    void startsWhereTheLineFits_data()
    {
        QTest::addColumn<double>("bits");
        QTest::addColumn<int>("variant");
        QTest::newRow("nothing fits: the lowest") << 100'000.0 << 0;
        QTest::newRow("just the lowest with headroom") << 250'250.0 << 0;
        QTest::newRow("just short of the middle") << 387'749.0 << 0;
        // Exactly 1.25 times the rate is enough; one bit less, in the row above, is not.
        QTest::newRow("the middle") << 387'750.0 << 1;
        QTest::newRow("all") << 10e6 << 2;
    }
    void startsWhereTheLineFits()
    {
        QFETCH(double, bits);
        QFETCH(int, variant);
        QCOMPARE(AdaptiveQuality::fitting(three, bits), variant);
    }

    // At a live edge little is buffered ahead: a stretch without a stall is healthy.
    void aLiveEdgeIsHealthyWithoutAStall()
    {
        // Both runs get the same readings with only 0.3 s buffered, so setLive() alone makes the
        // difference.
        for (const bool live : {false, true}) {
            AdaptiveQuality chooser;
            chooser.begin(three, 0, 0);
            chooser.setLive(live);
            int to = -1;
            // 100,000 bytes/s carries 540p with room to spare, and 25 s outlasts the 20 s stretch.
            // The loop ends at the first switch, so a later -1 cannot overwrite it.
            for (int second = 1; second <= 25 && to < 0; ++second)
                to = chooser.reading(second * 1000, 100'000, 0.3);
            QCOMPARE(to, live ? 1 : -1);
        }
    }

    void oneVariantIsNoChoice()
    {
        AdaptiveQuality chooser;
        chooser.begin({{200'000, 480, {}}}, 0, 0);
        QVERIFY(!chooser.active());
        // Neither a stall nor a fast line with 10 s buffered brings a switch when there is nothing
        // to switch to.
        QCOMPARE(chooser.stalled(60'000), -1);
        QCOMPARE(chooser.reading(90'000, 1e6, 10), -1);
    }
};

QTEST_GUILESS_MAIN(AdaptiveQualityTest)
#include "AdaptiveQualityTest.moc"

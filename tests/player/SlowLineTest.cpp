// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdaptiveQuality.h"
#include "Site.h"
#include "TestService.h"
#include "Video.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString liveAuto = u"/sys/hls_master.php?n=abc"_s;
const QString replay = u"/media/vod/replay150.mp4"_s;
const QHash<QString, QString> segmentsOf{
    {u"480p"_s, u"/live/480/seg.ts"_s}, {u"540p"_s, u"/live/hd_mid/seg.ts"_s}, {u"720p"_s, u"/live/hd/seg.ts"_s}};
constexpr int firstPictureMs = 40'000; // what the slowest line's start is allowed, with room

struct Reports
{
    int ticks = 0;
    int fails = 0;
    int ends = 0;
    QElapsedTimer sinceTick; // each tick is progress, from which the stall rule counts

    void listen(Video &video)
    {
        video.onTick = [this](double) {
            ++ticks;
            sinceTick.start();
        };
        video.onFail = [this] { ++fails; };
        video.onEnd = [this] { ++ends; };
    }
};

} // namespace

// The live page's "Auto" and a replay on slow lines and on a line that stops, with the player's
// own waits: a start on a line that carries the lowest variant shows a picture, and only a line
// that stops fails the item.
class SlowLineTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;

    DevService &service() { return t->service(); }
    QString url(const QString &path) const { return t->origin() + path; }
    QString referer() const { return t->origin() + u"/live.php"; }

    static bool media(const QByteArray &json)
    {
        return QCoro::waitFor(Site::api(u"/_dev/media"_s, json, u"application/json"_s)).ok();
    }

    // Plays the live stream's "Auto" on a line of `rate` bytes a second (0: as fast as it goes);
    // false when neither its first picture nor a failure comes.
    bool startAuto(Video &video, Reports &reports, int rate)
    {
        if (!media("{\"rate\":" + QByteArray::number(rate) + '}'))
            return false;
        reports.listen(video);
        video.play(url(liveAuto), referer(), 0);
        return QTest::qWaitFor([&reports] { return reports.ticks > 0 || reports.fails > 0; }, firstPictureMs);
    }

private Q_SLOTS:
    void initTestCase() { t = std::make_unique<TestService>(); }

    void init()
    {
        t->settle();
        t->reset();
        t->signIn();
        QVERIFY(QCoro::waitFor(Site::api(u"/_dev/live"_s, "{\"premium\":true}", u"application/json"_s)).ok());
    }

    // From the slowest line that carries the lowest variant (25 kB/s for 480p) up: a first picture,
    // with the player's own start and stall rules, and playback that goes on. "Auto" starts on the
    // lowest variant on a line it has not measured, or on what it measured in the rows before.
    void aSlowLineShowsAPicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rate");
        for (const int rate : {25'000, 32'000, 45'000, 64'000}) {
            QTest::addRow("Auto, %d kB/s", rate / 1000) << liveAuto << rate;
            QTest::addRow("replay, %d kB/s", rate / 1000) << replay << rate;
        }
    }
    void aSlowLineShowsAPicture()
    {
        QFETCH(QString, path);
        QFETCH(int, rate);
        QVERIFY(media("{\"rate\":" + QByteArray::number(rate) + '}'));
        Video video(Video::Output::Null);
        Reports reports;
        reports.listen(video);
        video.play(url(path), referer(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(reports.ticks > 0 || reports.fails > 0, firstPictureMs);
        QCOMPARE(reports.fails, 0);
        if (path == replay) {
            QVERIFY(!service().requests(replay).isEmpty());
            return;
        }
        // The tracks may be listed just after the first picture.
        QTRY_VERIFY(segmentsOf.contains(video.variant()));
        // It plays on: the segments of what "Auto" shows keep coming.
        const QString segments = segmentsOf.value(video.variant());
        const qsizetype before = service().requests(segments).size();
        QTRY_VERIFY_WITH_TIMEOUT(service().requests(segments).size() >= before + 2, firstPictureMs);
        QCOMPARE(reports.fails, 0);
    }

    // "Auto" follows what the line carries, though at the live edge the player fetches segments
    // only as they come. A line that carries the lowest variant alone keeps it: a healthy stretch
    // and more plays on the lowest.
    void autoStaysLowOnASlowLine()
    {
        Video video(Video::Output::Null);
        Reports reports;
        QVERIFY(startAuto(video, reports, 32'000));
        const qsizetype lows = service().requests(segmentsOf.value(u"480p"_s)).size();
        const qsizetype stretch = AdaptiveQuality::healthyMs / 2'000 + 3; // segments of 2 s
        // A segment comes every 2 s at the edge; a loaded machine has been seen to take 14 s for one.
        for (qsizetype more = 1; more <= stretch; ++more) {
            QTRY_VERIFY_WITH_TIMEOUT(service().requests(segmentsOf.value(u"480p"_s)).size() >= lows + more, 30'000);
            QCOMPARE(video.variant(), u"480p"_s);
        }
        QCOMPARE(reports.fails, 0);
    }

    // A line that carries the top variant with room steps up to it, a healthy stretch per variant.
    void autoStepsUpOnAFastLine()
    {
        Video video(Video::Output::Null);
        Reports reports;
        QVERIFY(startAuto(video, reports, 0));
        QTRY_COMPARE_WITH_TIMEOUT(video.variant(), u"720p"_s, 2 * AdaptiveQuality::healthyMs + 10'000);
        QCOMPARE(reports.fails, 0);
    }

    // "Auto" starts on what the line was measured to carry; a start that shows no picture says the
    // line carries less, and the next start is on the lowest variant, whose segments it asks for.
    void aFailedStartStepsDown()
    {
        Video video(Video::Output::Null);
        Reports reports;
        QVERIFY(startAuto(video, reports, 0));
        QTRY_VERIFY_WITH_TIMEOUT(video.variant() == u"540p" || video.variant() == u"720p",
                                 2 * AdaptiveQuality::healthyMs);

        // Every segment stalls: the start on the measured line shows no picture.
        for (const QString &segments : segmentsOf)
            service().standing(segments, Scripted::delay(600'000));
        video.startMs = 5'000;
        const int fails = reports.fails;
        video.play(url(liveAuto), referer(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(reports.fails, fails + 1, 3 * video.startMs);
        for (const QString &segments : segmentsOf)
            service().standing(segments, std::nullopt);

        const int ticks = reports.ticks;
        video.play(url(liveAuto), referer(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(reports.ticks > ticks, firstPictureMs);
        QTRY_VERIFY(segmentsOf.contains(video.variant())); // listed just after the first picture
        QCOMPARE(video.variant(), u"480p"_s);
        QHash<QString, qsizetype> asked;
        for (auto it = segmentsOf.begin(); it != segmentsOf.end(); ++it)
            asked[it.key()] = service().requests(it.value()).size();
        const auto more = [&](const QString &variant) {
            return service().requests(segmentsOf.value(variant)).size() - asked.value(variant);
        };
        QTRY_VERIFY_WITH_TIMEOUT(more(u"480p"_s) >= 2, 30'000); // see autoStaysLowOnASlowLine
        QCOMPARE(more(u"720p"_s), 0);
        QCOMPARE(reports.fails, fails + 1);
    }

    // A line that stops: before the first picture the item fails at the start's deadline, not at
    // the stall's; after it, at the stall's. The rules shortened (below libmpv's own 10 s network
    // timeout, which would end a start that receives nothing), their order kept.
    void aLineThatStops_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("afterFirstPicture");
        QTest::addColumn<int>("rate"); // before it stops: a little above what the item needs
        QTest::newRow("Auto, before the first picture") << liveAuto << false << 0;
        QTest::newRow("replay, before the first picture") << replay << false << 0;
        // A replay's download under way goes on: only the live stream's next requests stop.
        QTest::newRow("Auto, after the first picture") << liveAuto << true << 32'000;
    }
    void aLineThatStops()
    {
        QFETCH(QString, path);
        QFETCH(bool, afterFirstPicture);
        QFETCH(int, rate);
        Video video(Video::Output::Null);
        video.stallMs = 2'000;
        if (!afterFirstPicture)
            video.startMs = 7'000;
        Reports reports;
        reports.listen(video);
        QElapsedTimer since;
        if (!afterFirstPicture) {
            QVERIFY(media("{\"fault\":\"stall\"}"));
            since.start();
        } else {
            // Slow enough that what was read ahead runs out soon after the line stops.
            QVERIFY(media("{\"rate\":" + QByteArray::number(rate) + '}'));
        }
        video.play(url(path), referer(), 0);
        if (afterFirstPicture) {
            QTRY_VERIFY_WITH_TIMEOUT(reports.ticks > 0, firstPictureMs);
            QVERIFY(media("{\"fault\":\"stall\"}"));
            since.start();
        }
        QTRY_COMPARE_WITH_TIMEOUT(reports.fails, 1, firstPictureMs);
        const qint64 waited = since.elapsed();
        // The line may have starved before the stop took effect: the wait counts from the last progress,
        // on a coarse timer, which Qt lets fire up to 5 % early (1944 ms of 2000 was seen).
        if (afterFirstPicture)
            QVERIFY2(reports.sinceTick.elapsed() >= video.stallMs * 95 / 100 && waited < video.startMs,
                     QByteArray(QByteArray::number(reports.sinceTick.elapsed()) + " after a tick, "
                                + QByteArray::number(waited) + " after the stop"));
        else
            QVERIFY2(waited >= video.startMs - 500, QByteArray::number(waited)); // libmpv's own start took a moment
        QCOMPARE(reports.ends, 0);
    }
};

QTEST_GUILESS_MAIN(SlowLineTest)
#include "SlowLineTest.moc"

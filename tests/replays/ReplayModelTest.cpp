// SPDX-License-Identifier: GPL-3.0-or-later
// One viewing against the development service's replays, with the real player (no picture, no
// sound) and the program's clock stepped by hand.

#include "Clock.h"
#include "Profile.h"
#include "ReplayModel.h"
#include "ResumeStore.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {
const QString accessPath = u"/sys/replay_access.php"_s;
const QString openPath = u"/sys/vod_open.php"_s;
// Demo items (see the development service's Replays): a ready one of 150 s, one that is not free
// yet, a gone one, one in preparation, a short one of 20 s; and the member's ready recording.
const QString ready = u"02026120"_s;
const QString notFreeYet = u"02026121"_s;
const QString gone = u"02026122"_s;
const QString preparing = u"02026123"_s;
const QString shortOne = u"02026124"_s;
const QString recording = u"rec-j1"_s;
const QString shortMedia = u"/media/vod/replay20.mp4"_s; // the short one's file

// The first half of the short one's file as a whole answer: it plays a while, then ends early.
Scripted halfFile()
{
    QFile f(QStringLiteral(VELMORA_MEDIA_DIR "/vod/replay20.mp4"));
    const QByteArray mp4 = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return Scripted::with(Reply::bytes(mp4.left(mp4.size() / 2), "video/mp4"));
}

void advance(qint64 ms)
{
    Clock::instance().advance(ms);
}

using Phase = ReplayModel::Phase;
} // namespace

static void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

class ReplayModelTest : public ServiceFixture
{
    Q_OBJECT
    qsizetype asked(const QString &path) { return service().requests(path).size(); }

    // Sets the service's replay state (see the development service's Replays).
    void steer(const QByteArray &json)
    {
        const Answer a = QCoro::waitFor(Site::api(u"/_dev/replays"_s, json, u"application/json"_s));
        QVERIFY2(a.ok(), a.json.json().constData());
    }
    // A started viewing once it has left the opening phase.
    std::unique_ptr<ReplayModel> started(const QString &vid, bool isRecording = false)
    {
        auto m = std::make_unique<ReplayModel>(vid, isRecording);
        m->start();
        if (!QTest::qWaitFor([&m] { return m->phase() != Phase::Opening; }, 5000))
            return nullptr;
        return m;
    }
    void mustPlay(ReplayModel &m)
    {
        QCOMPARE(m.phase(), Phase::Play);
        QTRY_VERIFY_WITH_TIMEOUT(m.video()->position() > 0, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_VIDEO", "null");
        startService();
        Clock::instance().setManual(1000000000);
    }
    void init()
    {
        freshStart();
        QFile::remove(ResumeStore::file());
    }

    void shortcutsSkipTheAccessSteps_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("vid");
        QTest::addColumn<bool>("isRecording");
        QTest::addColumn<QString>("meta");
        QTest::newRow("VIP") << QByteArray(R"({"premium":true})") << ready << false << u"HD"_s;
        QTest::newRow("recording") << QByteArray("{}") << recording << true << u"480p"_s;
    }
    void shortcutsSkipTheAccessSteps()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, vid);
        QFETCH(bool, isRecording);
        QFETCH(QString, meta);
        steer(state);
        auto m = started(vid, isRecording);
        mustPlay(*m);
        QCOMPARE(asked(accessPath), 0); // no start, no claim, no pre-roll, no countdown
        QCOMPARE(m->meta(), meta);
        QCOMPARE(m->src(), QString(t->origin() + u"/media/vod/" + (isRecording ? u"replay60.mp4" : u"replay150.mp4")));
        const RecordedRequest o = service().requests(openPath).first();
        QCOMPARE(o.query, QString(u"v=" + vid));
        QCOMPARE(o.header("Referer"), (t->origin() + u"/replays.php").toUtf8());
        QCOMPARE(service().requests(u"/api/v1/replays.php"_s).first().header("Referer"), o.header("Referer"));
        m->stop();
    }

    void countdownFromTheStartAnswer_data()
    {
        QTest::addColumn<double>("wait");
        QTest::addColumn<int>("first");
        QTest::newRow("30 s") << 30.0 << 30;
        QTest::newRow("12.7 s waits 12") << 12.7 << 12;
    }
    void countdownFromTheStartAnswer()
    {
        QFETCH(double, wait);
        QFETCH(int, first);
        steer("{\"ads\":null,\"wait\":" + QByteArray::number(wait) + "}");
        auto m = started(ready);
        QCOMPARE(m->phase(), Phase::Wait);
        QCOMPARE(service().requests(accessPath).first().body, QByteArray("a=start"));
        QList<qint64> seen{m->left()};
        for (int half = 0; half < 2 * first; ++half) {
            QCOMPARE(asked(accessPath), 1); // no claim before the deadline
            advance(500);
            seen.append(m->left());
        }
        QCOMPARE(seen.mid(0, 4), (QList<qint64>{first, first, first - 1, first - 1}));
        QCOMPARE(seen.last(), 0);
        QTRY_COMPARE(m->phase(), Phase::Play);
        QCOMPARE(service().requests(accessPath).last().query, u"a=claim"_s);
        QCOMPARE(service().requests(accessPath).last().body, QByteArray("a=claim"));
        m->stop();
    }

    void prerollComesBeforeTheCountdown()
    {
        steer(R"({"wait":30})");
        auto m = started(ready);
        QCOMPARE(m->phase(), Phase::Ads);
        QCOMPARE(m->adsCount(), 1);
        QVERIFY(!m->midRoll());
        advance(20000); // the break took 20 s: 10 s are left to wait
        m->adsDone();
        QCOMPARE(m->phase(), Phase::Wait);
        QCOMPARE(m->left(), 10);
        advance(10000);
        QTRY_COMPARE(m->phase(), Phase::Play);
        m->stop();
    }

    void grantedAccessPlaysAtOnce()
    {
        steer(R"({"wait":0})");
        auto m = started(ready);
        QCOMPARE(m->phase(), Phase::Ads); // the pre-roll still comes
        m->adsDone();
        QTRY_COMPARE(m->phase(), Phase::Play);
        QCOMPARE(service().requests(accessPath).last().query, u"a=claim"_s);
        m->stop();
    }

    void refusalsBecomeSentences_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("vid");
        QTest::addColumn<QString>("sentence");
        for (auto it = ReplayModel::errors().begin(); it != ReplayModel::errors().end(); ++it) {
            QTest::addRow("start %s", qPrintable(it.key()))
                << QByteArray("{\"ads\":null,\"wait\":0,\"refuse\":{\"start\":\"" + it.key().toUtf8() + "\"}}") << ready
                << it.value();
            QTest::addRow("open %s", qPrintable(it.key()))
                << QByteArray("{\"premium\":true,\"refuse\":{\"open\":\"" + it.key().toUtf8() + "\"}}") << ready
                << it.value();
        }
        const QString fallback = ReplayModel::defaultSentence();
        QTest::newRow("unknown code") << QByteArray(R"({"premium":true,"refuse":{"open":"nope"}})") << ready
                                      << fallback;
        QTest::newRow("entitlement refused, its code unread")
            << QByteArray(R"({"refuse":{"peek":"daily_limit"}})") << ready << fallback;
        QTest::newRow("empty src") << QByteArray(R"({"premium":true,"src":""})") << ready
                                   << ReplayModel::errors().value(u"too_many_devices"_s);
        QTest::newRow("daily allowance spent")
            << QByteArray(R"({"left":0})") << ready << ReplayModel::errors().value(u"daily_limit"_s);
        QTest::newRow("gone") << QByteArray(R"({"premium":true})") << gone
                              << ReplayModel::errors().value(u"unavailable"_s);
        QTest::newRow("in preparation") << QByteArray(R"({"premium":true})") << preparing
                                        << ReplayModel::errors().value(u"preparing"_s);
        QTest::newRow("not free yet") << QByteArray(R"({"ads":null,"wait":0})") << notFreeYet
                                      << ReplayModel::errors().value(u"not_public_yet"_s);
        QTest::newRow("unknown replay") << QByteArray(R"({"premium":true})") << u"nope"_s
                                        << ReplayModel::errors().value(u"unknown"_s);
    }
    void refusalsBecomeSentences()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, vid);
        QFETCH(QString, sentence);
        steer(state);
        auto m = started(vid);
        QTRY_COMPARE(m->phase(), Phase::Failed);
        QCOMPARE(m->error(), sentence);
    }

    void noAnswerIsTheDefaultSentence()
    {
        steer(R"({"premium":true})");
        service().script(openPath, {Scripted::drop(), Scripted::drop()}); // Qt tries a dropped request twice
        auto m = started(ready);
        QTRY_COMPARE(m->phase(), Phase::Failed);
        QCOMPARE(m->error(), ReplayModel::defaultSentence());
    }

    void metaLine_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("meta");
        const QString left = u" · %1 replay(s) gratuit(s) restant(s) aujourd'hui"_s;
        QTest::newRow("hd, 2 left") << QByteArray(R"({"tier":"hd","left":3})") << QString(u"HD"_s + left.arg(2));
        QTest::newRow("HD in capitals") << QByteArray(R"({"tier":"HD","left":3})") << QString(u"480p"_s + left.arg(2));
        QTest::newRow("none left") << QByteArray(R"({"tier":"sd","left":1})") << QString(u"480p"_s + left.arg(0));
        QTest::newRow("no allowance") << QByteArray(R"({"tier":"hd","left":null})") << u"HD"_s;
    }
    void metaLine()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, meta);
        steer(R"({"ads":null,"wait":0})");
        steer(state);
        auto m = started(ready);
        QTRY_COMPARE(m->phase(), Phase::Play);
        QCOMPARE(m->meta(), meta);
        m->stop();
    }

    void identifierStaysOneQueryValue()
    {
        steer(R"({"premium":true})");
        auto m = started(u"a&b=c d"_s);
        QTRY_COMPARE(m->phase(), Phase::Failed);
        QCOMPARE(service().requests(openPath).first().query, u"v=a%26b%3Dc%20d"_s);
    }

    void watchedTimeCountsSmallSteps_data()
    {
        QTest::addColumn<QList<double>>("ticks");
        QTest::addColumn<double>("watched");
        QTest::newRow("half seconds") << QList<double>{0.5, 1, 1.5, 2} << 2.0;
        QTest::newRow("a seek forward") << QList<double>{0.5, 1, 61, 61.5} << 1.5;
        QTest::newRow("a step of 2.9 s") << QList<double>{0.5, 3.4} << 3.4;
        QTest::newRow("back") << QList<double>{10, 10.5, 4, 4.5} << 1.0;
        QTest::newRow("not a number") << QList<double>{0.5, qQNaN(), 1, qInf()} << 1.0;
    }
    void watchedTimeCountsSmallSteps()
    {
        QFETCH(QList<double>, ticks);
        QFETCH(double, watched);
        ReplayModel m(ready, false);
        for (double t : ticks)
            m.tick(t);
        QCOMPARE(m.watched(), watched);
    }

    void resumeWrittenAtTenSecondSteps_data()
    {
        QTest::addColumn<QList<double>>("ticks");
        QTest::addColumn<double>("kept");
        QTest::newRow("9.5 writes nothing") << QList<double>{9.5} << 0.0;
        QTest::newRow("10.5") << QList<double>{9.5, 10, 10.5} << 10.5;
        QTest::newRow("11 keeps 10.5") << QList<double>{10.5, 11, 19.5} << 10.5;
        QTest::newRow("120") << QList<double>{119.5, 120} << 120.0;
    }
    void resumeWrittenAtTenSecondSteps()
    {
        QFETCH(QList<double>, ticks);
        QFETCH(double, kept);
        ReplayModel m(ready, false);
        for (double t : ticks)
            m.tick(t);
        QCOMPARE(ResumeStore::position(ready), kept);
    }

    void stopKeepsPositionsAboveFive_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("kept");
        QTest::newRow("4.5") << 4.5 << 0.0;
        QTest::newRow("5.5") << 5.5 << 5.5;
    }
    void stopKeepsPositionsAboveFive()
    {
        QFETCH(double, at);
        QFETCH(double, kept);
        ReplayModel m(ready, false);
        m.tick(at);
        m.stop();
        QCOMPARE(ResumeStore::position(ready), kept);
    }

    void nextViewingResumes()
    {
        ResumeStore::save(shortOne, 12.5);
        steer(R"({"premium":true})");
        auto m = started(shortOne);
        QCOMPARE(m->pos(), 12.5);
        mustPlay(*m);
        QVERIFY(m->video()->position() >= 12);
        m->stop();
    }

    void theEndStartsOverNextTime()
    {
        ResumeStore::save(shortOne, 15);
        steer(R"({"premium":true})");
        auto m = started(shortOne);
        QTRY_COMPARE_WITH_TIMEOUT(ResumeStore::position(shortOne), 0.0, 20000);
        QCOMPARE(m->phase(), Phase::Play);
        QVERIFY(m->finished());
        m->stop(); // leaving after the end keeps the start
        QCOMPARE(ResumeStore::position(shortOne), 0.0);
    }

    void watchAgainAfterTheEnd()
    {
        ResumeStore::save(shortOne, 17);
        steer(R"({"premium":true})");
        auto m = started(shortOne);
        QTRY_VERIFY_WITH_TIMEOUT(m->finished(), 20000);
        const qsizetype opens = asked(openPath);
        m->watchAgain();
        QVERIFY(!m->finished());
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() > 0, 10000);
        QVERIFY(m->video()->position() < 5);
        QCOMPARE(asked(openPath), opens); // the same media, no new access
        m->stop();
    }

    // A media that fails after playing a while opens again where it was, 5, 10 then 20 s later on
    // the program's clock; after that the viewing fails, the place reached kept.
    void failingMediaOpensAgainThenFails()
    {
        steer(R"({"premium":true})");
        service().script(shortMedia, QList<Scripted>(4, halfFile()));
        service().standing(shortMedia, Scripted::with(Reply::error(503, u"busy"_s)));
        auto m = started(shortOne);
        const auto opened = [&] { return service().requests(shortMedia).size(); };
        for (const qint64 delay : ReplayModel::reopenDelaysMs) {
            QTRY_VERIFY_WITH_TIMEOUT(m->reconnecting(), 20000);
            QCOMPARE(m->phase(), Phase::Play);
            const qsizetype before = opened();
            advance(delay - 1);
            QVERIFY(m->reconnecting()); // its sleep did not end: the media is not opened again yet
            QCOMPARE(opened(), before);
            advance(1);
            QTRY_VERIFY(opened() > before);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m->phase(), Phase::Failed, 20000);
        QCOMPARE(m->error(), ReplayModel::defaultSentence());
        QVERIFY(!m->reconnecting());
        QVERIFY2(ResumeStore::position(shortOne) > 5, QByteArray::number(ResumeStore::position(shortOne)));
        QCOMPARE(asked(openPath), 1); // the same address each time: no new access
        service().standing(shortMedia, std::nullopt);
    }

    void failingMediaHealsWhereItWas()
    {
        steer(R"({"premium":true})");
        service().script(shortMedia, QList<Scripted>(2, halfFile())); // the player's first look, then its load
        auto m = started(shortOne);
        QTRY_VERIFY_WITH_TIMEOUT(m->reconnecting(), 20000);
        const double reached = m->pos();
        advance(ReplayModel::reopenDelaysMs[0]);
        QTRY_VERIFY(!m->reconnecting());
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() > reached, 10000);
        QCOMPARE(m->phase(), Phase::Play);
        m->stop();
    }

    // A media that never plays fails at once: waiting to open it again only delays the sentence.
    void aMediaThatNeverPlaysFailsAtOnce_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::newRow("refused") << Scripted::with(Reply::error(503, u"busy"_s));
        QTest::newRow("dropped") << Scripted::drop();
    }
    void aMediaThatNeverPlaysFailsAtOnce()
    {
        QFETCH(Scripted, answer);
        steer(R"({"premium":true})");
        service().standing(shortMedia, answer);
        auto m = started(shortOne);
        QTRY_COMPARE_WITH_TIMEOUT(m->phase(), Phase::Failed, 10000);
        QCOMPARE(m->error(), ReplayModel::defaultSentence());
        QVERIFY(!m->reconnecting());
        service().standing(shortMedia, std::nullopt);
    }

    // The service counts episodes: one opened today opens again without a second free replay or a
    // second countdown.
    void episodeOpenedTodayStaysGranted()
    {
        steer(R"({"ads":null,"wait":30,"left":2})");
        auto first = started(ready);
        QCOMPARE(first->phase(), Phase::Wait);
        QCOMPARE(service().requests(accessPath).first().body, QByteArray("a=start"));
        advance(30000);
        QTRY_COMPARE(first->phase(), Phase::Play);
        QCOMPARE(first->meta(), u"480p · 1 replay(s) gratuit(s) restant(s) aujourd'hui"_s);
        first->stop();
        auto again = started(ready);
        QTRY_COMPARE(again->phase(), Phase::Play); // no countdown
        QCOMPARE(again->meta(), first->meta());
        again->stop();
    }

    void midRollAfterWatchedMinutes_data()
    {
        QTest::addColumn<double>("seek");
        QTest::newRow("watching") << 0.0;
        QTest::newRow("a seek of a minute does not bring it sooner") << 60.0;
    }
    void midRollAfterWatchedMinutes()
    {
        QFETCH(double, seek);
        steer(R"({"premium":true,"ads":{"replay_mid_mins":1,"break_ads":2,"tags":["x"]}})");
        auto m = started(ready);
        mustPlay(*m);
        // Ticks of our own, without returning to the event loop meanwhile: the player's own are
        // held back until the break stops it.
        double t = m->pos();
        const int expected = int(std::ceil((60 - m->watched()) / 0.5));
        int steps = 0;
        m->tick(t += seek);
        while (m->phase() == Phase::Play && steps < 1000) {
            m->tick(t += 0.5);
            ++steps;
        }
        QCOMPARE(m->phase(), Phase::Ads);
        QCOMPARE(m->adsCount(), 2);
        QVERIFY(m->midRoll());
        QCOMPARE(steps, expected);
        QCOMPARE(m->watched(), 0.0);
        QCOMPARE(ResumeStore::position(ready), t);
        m->adsDone();
        QCOMPARE(m->phase(), Phase::Play);
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() >= t - 0.5, 10000); // where it stopped
        m->stop();
    }

    // At any speed the watched time follows media time: at 2x the player's ticks come every
    // quarter second, each a step of half a second of media, all counted.
    void watchedFollowsMediaTimeAtEachSpeed_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("0.75x") << 0.75;
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }
    void watchedFollowsMediaTimeAtEachSpeed()
    {
        QFETCH(double, speed);
        steer(R"({"premium":true,"ads":null})");
        auto m = started(ready);
        mustPlay(*m);
        m->video()->setSpeed(speed);
        QTRY_VERIFY_WITH_TIMEOUT(m->video()->position() > 1, 10000);
        const double fromPos = m->pos(), fromWatched = m->watched();
        QElapsedTimer wall;
        wall.start();
        QTRY_VERIFY_WITH_TIMEOUT(m->pos() >= fromPos + 6, 15000);
        const double media = m->pos() - fromPos, seconds = wall.elapsed() / 1000.0;
        QVERIFY2(std::abs(m->watched() - fromWatched - media) <= 0.51,
                 qPrintable(u"watched %1 of %2"_s.arg(m->watched() - fromWatched).arg(media)));
        QVERIFY2(std::abs(media / seconds - speed) < 0.3 * speed,
                 qPrintable(u"%1 s in %2 s"_s.arg(media).arg(seconds)));
        m->stop();
    }

    void noMidRoll_data()
    {
        QTest::addColumn<QByteArray>("ads");
        QTest::newRow("0 minutes") << QByteArray(R"({"replay_mid_mins":0,"break_ads":1,"tags":["x"]})");
        QTest::newRow("no tags") << QByteArray(R"({"replay_mid_mins":1,"break_ads":1,"tags":[]})");
        QTest::newRow("minutes beyond any range") << QByteArray(R"({"replay_mid_mins":1e300,"tags":["x"]})");
    }
    void noMidRoll()
    {
        QFETCH(QByteArray, ads);
        steer("{\"premium\":true,\"ads\":" + ads + "}");
        auto m = started(ready);
        QTRY_COMPARE(m->phase(), Phase::Play);
        for (double t = 0.5; t < 200; t += 0.5)
            m->tick(t);
        QCOMPARE(m->phase(), Phase::Play);
        m->stop();
    }

    void prerollNeedsTags()
    {
        steer(R"({"wait":0,"ads":{"replay_preroll":3,"tags":[]}})");
        auto m = started(ready);
        QTRY_COMPARE(m->phase(), Phase::Play);
        m->stop();
    }

    void nothingAfterStop()
    {
        steer(R"({"wait":30})");
        auto m = started(ready);
        QCOMPARE(m->phase(), Phase::Ads);
        m->stop();
        m->adsDone();
        QCOMPARE(m->phase(), Phase::Ads);
        advance(60000);
        TestService::waitForReplies();
        QCOMPARE(asked(accessPath), 1);
        QCOMPARE(asked(openPath), 0);
    }

    void countdownEndsWithTheScreen()
    {
        steer(R"({"wait":30})");
        auto m = started(ready);
        m->adsDone();
        QCOMPARE(m->phase(), Phase::Wait);
        m->stop();
        advance(60000);
        TestService::waitForReplies();
        QCOMPARE(asked(accessPath), 1); // no claim
        QCOMPARE(asked(openPath), 0);
    }

    // A run killed while making its lock leaves an empty lock file: the next run does not wait for
    // it to go stale (30 s).
    void emptyLockOfAStoppedRun()
    {
        // A profile this run has not opened yet, as the next run finds it.
        QTemporaryDir next;
        Profile::setFolder(next.path());
        const auto back = qScopeGuard([this] { Profile::setFolder(t->profile()); });
        QFile lock(ResumeStore::file() + u".lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QElapsedTimer waited;
        waited.start();
        ResumeStore::save(u"after"_s, 12);
        QCOMPARE(ResumeStore::position(u"after"_s), 12.0);
        QVERIFY2(waited.elapsed() < 10'000, "waited for the stopped run's lock");
    }

    // A file written by hand (or by another program) of 1,500 positions: the newest 1,000 stay.
    void onlyTheLastPositionsAreKept()
    {
        QTemporaryDir next;
        Profile::setFolder(next.path());
        const auto back = qScopeGuard([this] { Profile::setFolder(t->profile()); });
        QByteArray text = "[General]\n";
        for (int i = 0; i < 1500; ++i)
            text += "reprise.v" + QByteArray::number(i) + '=' + QByteArray::number(i + 1) + '\n';
        writeFile(ResumeStore::file(), text);
        QCOMPARE(ResumeStore::position(u"v1499"_s), 1500.0);
        QCOMPARE(ResumeStore::position(u"v499"_s), 0.0);
        ResumeStore::save(u"a/b c"_s, 7.25);
        QSettings read(ResumeStore::file(), QSettings::IniFormat);
        QCOMPARE(read.allKeys().size(), 1000);
        QCOMPARE(read.value(u"reprise.a/b c"_s).toDouble(), 7.25); // QSettings reads what it wrote
        QVERIFY(!read.contains(u"reprise.v500"_s));
        QCOMPARE(read.value(u"reprise.v501"_s).toDouble(), 502.0);
    }

    // Megabytes of positions are not read on the window's thread: the file is set aside.
    void aFileTooLargeIsSetAside()
    {
        QTemporaryDir next;
        Profile::setFolder(next.path());
        const auto back = qScopeGuard([this] { Profile::setFolder(t->profile()); });
        const QByteArray text = "[General]\nreprise.x=5\n" + QByteArray(ResumeStore::maxBytes, '#') + '\n';
        writeFile(ResumeStore::file(), text);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"profile file of .* set aside"_s));
        QCOMPARE(ResumeStore::position(u"x"_s), 0.0);
        QFile aside(ResumeStore::file() + u".too-large"_s);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.size(), text.size());
        ResumeStore::save(u"y"_s, 3);
        QCOMPARE(ResumeStore::position(u"y"_s), 3.0);
    }

    // A link in the place of the file is replaced, the file it points to left as it was.
    void aLinkInThePlaceOfTheFileIsReplaced()
    {
        QTemporaryDir next;
        Profile::setFolder(next.path());
        const auto back = qScopeGuard([this] { Profile::setFolder(t->profile()); });
        const QString other = next.filePath(u"other.txt"_s);
        writeFile(other, "not positions\n");
        QVERIFY(QFile::link(other, ResumeStore::file()));
        ResumeStore::save(u"v"_s, 12);
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "not positions\n");
        QVERIFY(!QFileInfo(ResumeStore::file()).isSymLink());
        QCOMPARE(ResumeStore::position(u"v"_s), 12.0);
    }

    // A writer killed at random moments never leaves a broken or empty store.
    void storeSurvivesAKill()
    {
        ResumeStore::save(u"kept"_s, 42);
        for (int round = 0; round < 8; ++round) {
            QProcess writer;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"VELMORA_RESUME_WRITER"_s, t->profile());
            writer.setProcessEnvironment(env);
            writer.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(writer.waitForReadyRead(10000)); // it says when it writes
            QTest::qWait(5 + round * 7);
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(5000));
            QSettings read(ResumeStore::file(), QSettings::IniFormat);
            QCOMPARE(read.status(), QSettings::NoError);
            QCOMPARE(read.value(u"reprise.kept"_s).toDouble(), 42.0);
            QVERIFY(read.value(u"reprise.w"_s).toDouble() > 0);
        }
    }
};

// The writer of storeSurvivesAKill: new positions as fast as it can, until killed.
static int writeForever(const QString &profile)
{
    Profile::setFolder(profile);
    ResumeStore::save(u"w"_s, 1);
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    for (double t = 2;; t += 1)
        ResumeStore::save(u"w"_s, t);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("VELMORA_RESUME_WRITER")) {
        QCoreApplication app(argc, argv);
        return writeForever(qEnvironmentVariable("VELMORA_RESUME_WRITER"));
    }
    QCoreApplication app(argc, argv);
    ReplayModelTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "ReplayModelTest.moc"

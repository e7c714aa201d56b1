// SPDX-License-Identifier: GPL-3.0-or-later
// Rewinding the live stream and coming back to it, against the development service's live media
// with the real player (no picture, no sound) at the media's own pace.

#include "LiveFixture.h"
#include "LiveTexts.h"
#include "NowPlaying.h"
#include "Profile.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString playlistPath = u"/live/480/index.m3u8"_s;
const QString segmentPath = u"/live/480/seg.ts"_s;
constexpr int playMs = 20'000; // time allowed for a picture
constexpr double atTheEdge = LiveModel::atLiveEdge;

qint64 sequenceOf(const RecordedRequest &r)
{
    return QRegularExpression(u"(?:^|&)s=(\\d+)"_s).match(r.query).captured(1).toLongLong();
}
} // namespace

class LiveRewindTest : public LiveFixture
{
    Q_OBJECT
    QNetworkAccessManager net;

    // The newest segment the service lists now: the player's latest playlist request, asked again.
    qint64 newestListed()
    {
        const QList<RecordedRequest> asked = service().requests(playlistPath);
        if (asked.isEmpty())
            return -1;
        QNetworkRequest request(QUrl(t->origin() + playlistPath + u'?' + asked.last().query));
        for (const auto &[name, value] : asked.last().headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = net.get(request);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000))
            return -1;
        const QString text = QString::fromLatin1(reply->readAll());
        delete reply;
        net.clearConnectionCache(); // the service is left without a connection open between tests
        const qint64 first = QRegularExpression(u"#EXT-X-MEDIA-SEQUENCE:(\\d+)"_s).match(text).captured(1).toLongLong();
        return first + text.count(u"#EXTINF:"_s) - 1;
    }

    void keepBehind(int mb)
    {
        QString error;
        QVERIFY2(Profile::changeSettings(
                     NowPlaying::soundFile(), NowPlaying::maxSoundBytes,
                     [mb](QSettings &s) { s.setValue(u"live/back_buffer_mb"_s, mb < 0 ? QVariant() : QVariant(mb)); },
                     &error),
                 qPrintable(error));
    }

    static QString range(const Video &v)
    {
        return u"at %1 in %2 to %3, %4 behind"_s.arg(v.position()).arg(v.seekStart()).arg(v.seekEnd()).arg(v.behind());
    }

    // A model playing the live stream, its first picture shown.
    std::unique_ptr<LiveModel> playing()
    {
        auto m = std::make_unique<LiveModel>();
        m->start();
        if (!QTest::qWaitFor([&m] { return m->phase() == LiveModel::Play && m->video()->live(); }, playMs))
            return nullptr;
        return m;
    }

private Q_SLOTS:
    void initTestCase() { prepare(); }
    void init()
    {
        freshStart();
        steer("{\"ads\":null}");
    }

    // Played for a while, paused, sought back by `back` seconds, then back to the live edge.
    void pauseSeekAndReturn_data()
    {
        QTest::addColumn<int>("window"); // segments the service lists
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<double>("back");
        QTest::addColumn<int>("keptMB"); // the back buffer's setting; -1: unset
        QTest::addColumn<bool>("rewinds");
        QTest::newRow("short window, a pause") << 3 << 7000 << 0.0 << -1 << true;
        QTest::newRow("demo window, a pause and a seek back") << 6 << 2000 << 6.0 << -1 << true;
        QTest::newRow("long window, a seek back") << 900 << 0 << 7.0 << 20 << true;
        QTest::newRow("nothing kept behind: no seek back") << 6 << 0 << 6.0 << 0 << false;
        QTest::newRow("a seek back past what is kept: to its start") << 6 << 0 << 60.0 << -1 << true;
    }
    void pauseSeekAndReturn()
    {
        QFETCH(int, window);
        QFETCH(int, pauseMs);
        QFETCH(double, back);
        QFETCH(int, keptMB);
        QFETCH(bool, rewinds);
        keepBehind(keptMB);
        QCOMPARE(LiveModel::backBufferBytes(), (keptMB < 0 ? 150 : keptMB) * 1024 * 1024LL);
        steer("{\"window\":" + QByteArray::number(window) + '}');
        auto m = playing();
        QVERIFY(m);
        Video *video = m->video();
        QVERIFY(video->behind() < atTheEdge);
        QTRY_VERIFY2_WITH_TIMEOUT(video->position() >= 8, qPrintable(range(*video)), playMs);
        if (keptMB != 0)
            QVERIFY2(video->seekStart() <= video->position() - 6, qPrintable(range(*video)));

        if (pauseMs > 0) {
            video->togglePause();
            QTRY_VERIFY(video->paused());
            const double at = video->position();
            QTest::qWait(pauseMs);
            QCOMPARE(video->position(), at); // the place is kept...
            // The delay is read from the picture's times, a frame or two apart (6.9 s after 7 s, under load).
            QVERIFY2(video->behind() >= pauseMs / 1000.0 - 0.5, qPrintable(QString::number(video->behind())));
            video->togglePause();
            QTRY_VERIFY(!video->paused());
            QTRY_VERIFY(video->position() > at);
            QVERIFY(video->position() < at + 2); // ...and played on from there
            QVERIFY(video->behind() >= pauseMs / 1000.0 - 0.5);
            QCOMPARE(m->liveIndicator(), LiveTexts::liveIndicator(video->behind(), atTheEdge));
        }
        if (back > 0 && rewinds) {
            const double before = video->behind();
            const double reach = std::min(back, video->position() - video->seekStart()); // what is kept
            video->seekBy(-back);
            QTRY_VERIFY2_WITH_TIMEOUT(video->behind() >= before + reach - 1, qPrintable(range(*video)), 5'000);
            QVERIFY(video->seekStart() <= video->position());
            QVERIFY(video->behind() >= 2.0);
        } else if (back > 0) {
            QVERIFY2(video->seekStart() >= video->position() - 1, qPrintable(range(*video))); // only what is ahead
            const double at = video->position();
            video->seekBy(-back);
            QTest::qWait(1'000);
            QVERIFY2(video->position() < at + 2 && video->behind() < atTheEdge, qPrintable(range(*video)));
            QVERIFY(!video->waiting());
        }

        QCOMPARE(m->behindLive(), video->behind() >= atTheEdge);
        if (m->behindLive())
            QVERIFY2(m->liveIndicator().startsWith(u"−0:"_s), qPrintable(m->liveIndicator()));
        const qsizetype askedBefore = service().requests(segmentPath).size();
        m->returnToLive();
        QTRY_VERIFY_WITH_TIMEOUT(video->live() && video->behind() < 1, playMs);
        QCOMPARE(m->liveIndicator(), u"● Direct"_s);
        const QList<RecordedRequest> segments = service().requests(segmentPath).mid(askedBefore);
        QVERIFY(!segments.isEmpty());
        const qint64 newest = newestListed();
        QVERIFY2(sequenceOf(segments.first()) >= newest - 3,
                 qPrintable(u"from %1, newest %2"_s.arg(sequenceOf(segments.first())).arg(newest)));
        m->stop();
    }
};

QTEST_GUILESS_MAIN(LiveRewindTest)
#include "LiveRewindTest.moc"

#include "DevService.h"
#include "LiveLoop.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString mediaDir = QStringLiteral(VELMORA_MEDIA_DIR);

struct Seen
{
    int status = -1;
    QByteArray body, contentRange;
};

// What the first packet of `pid` carrying a PES header says: its presentation time stamp.
qint64 firstStamp(const QByteArray &ts, int pid)
{
    for (qsizetype at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *p = reinterpret_cast<const uchar *>(ts.constData() + at);
        const int payload = (p[3] & 0x20) ? 5 + p[4] : 4;
        if (((p[1] & 0x1F) << 8 | p[2]) == pid && (p[1] & 0x40) && (p[7 + payload] & 0x80)) {
            const uchar *s = p + payload + 9;
            return qint64(s[0] >> 1 & 7) << 30 | qint64(s[1]) << 22 | qint64(s[2] >> 1) << 15 | s[3] << 7 | s[4] >> 1;
        }
    }
    return -1;
}

// The continuity counter of each PID's first and last packet carrying payload.
QHash<int, std::pair<int, int>> counters(const QByteArray &ts)
{
    QHash<int, std::pair<int, int>> out;
    for (qsizetype at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *p = reinterpret_cast<const uchar *>(ts.constData() + at);
        if (!(p[3] & 0x10))
            continue;
        const int pid = (p[1] & 0x1F) << 8 | p[2];
        auto it = out.find(pid);
        if (it == out.end())
            it = out.insert(pid, {p[3] & 0x0F, 0});
        it->second = p[3] & 0x0F;
    }
    return out;
}

} // namespace

class MediaTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DevService> service;
    QNetworkAccessManager net;
    QByteArray session;

    Seen get(const QString &path, bool member, const QByteArray &range = {})
    {
        QNetworkRequest r(QUrl(service->origin() + path));
        r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        if (member) {
            r.setRawHeader("Cookie", "VLSESS=" + session);
            r.setRawHeader("Referer", "https://www.velmora.fr/");
            r.setRawHeader("User-Agent", "Mozilla/5.0 (KHTML, like Gecko) VelmoraApp/1.0.0");
            r.setRawHeader("X-VL-App", "mac-1.0.0");
        }
        if (!range.isEmpty())
            r.setRawHeader("Range", range);
        QNetworkReply *reply = net.get(r);
        Seen seen;
        if (QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000))
            seen = {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                    reply->rawHeader("Content-Range")};
        reply->deleteLater();
        return seen;
    }

    static qint64 sequenceOf(const QByteArray &playlist)
    {
        return QRegularExpression(u"#EXT-X-MEDIA-SEQUENCE:(\\d+)"_qs).match(QString::fromLatin1(playlist))
            .captured(1).toLongLong();
    }

private Q_SLOTS:
    void initTestCase()
    {
        service = std::make_unique<DevService>();
        QVERIFY(service->start());
        session = service->signIn();
    }

    void whoMayFetch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("stranger"); // no cookie, no program headers
        QTest::addColumn<int>("member");
        QTest::newRow("ad") << u"/media/ads/ad30_1920.mp4"_qs << 200 << 200;
        QTest::newRow("replay") << u"/media/vod/replay60.mp4"_qs << 403 << 200;
        QTest::newRow("master") << u"/sys/hls_master.php?n=x"_qs << 403 << 200;
        QTest::newRow("low quality") << u"/live/480/index.m3u8"_qs << 403 << 200;
        QTest::newRow("medium quality") << u"/live/hd_mid/index.m3u8"_qs << 403 << 200;
        QTest::newRow("high quality") << u"/live/hd/index.m3u8"_qs << 403 << 200;
        QTest::newRow("segment") << u"/live/hd/seg.ts?s=0"_qs << 403 << 200;
        QTest::newRow("future segment") << u"/live/hd/seg.ts?s=99999"_qs << 403 << 404;
        QTest::newRow("segment without number") << u"/live/hd/seg.ts?s=x"_qs << 403 << 404;
        QTest::newRow("stream addresses") << u"/sys/stream.php?n=x"_qs << 401 << 200;
        QTest::newRow("no such ad") << u"/media/ads/ad45_640.mp4"_qs << 404 << 404;
    }
    void whoMayFetch()
    {
        QFETCH(QString, path);
        QFETCH(int, stranger);
        QFETCH(int, member);
        QCOMPARE(get(path, false).status, stranger);
        QCOMPARE(get(path, true).status, member);
    }

    // The media host misbehaves while the service answers, until told to heal.
    void mediaFaults()
    {
        const auto fault = [this](const QByteArray &json) {
            QNetworkRequest r(QUrl(service->origin() + u"/_dev/media"));
            r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply *reply = net.post(r, json);
            const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000);
            reply->deleteLater();
            return done ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
        };
        const QString segment = u"/live/480/seg.ts?s=0"_qs;
        const qsizetype size = get(segment, true).body.size();
        QVERIFY(size > 10'000);

        QCOMPARE(fault("{\"fault\":\"dead\"}"), 200);
        QCOMPARE(get(segment, true).status, 0); // no answer at all
        QCOMPARE(get(u"/sys/stream.php?n=x"_qs, true).status, 200); // the service itself answers
        QCOMPARE(get(u"/media/ads/ad5_640.mp4"_qs, true).status, 200); // ad servers are elsewhere

        const int rate = int(size); // the segment in about a second
        QCOMPARE(fault("{\"rate\":" + QByteArray::number(rate) + '}'), 200);
        QElapsedTimer took;
        took.start();
        const Seen capped = get(segment, true);
        QCOMPARE(capped.status, 200);
        QCOMPARE(capped.body.size(), size);
        QVERIFY2(took.elapsed() >= 800, qPrintable(QString::number(took.elapsed())));

        QCOMPARE(fault("{\"fault\":\"sometimes\"}"), 400);
        QCOMPARE(fault("{\"rate\":-5}"), 400);
        QCOMPARE(fault("{\"fault\":\"none\"}"), 200);
        QCOMPARE(get(segment, true).status, 200);
    }

    void eachProgramHeaderIsNeeded()
    {
        for (const QByteArray missing : {"Referer", "User-Agent", "X-VL-App"}) {
            QNetworkRequest r(QUrl(service->origin() + u"/media/vod/replay20.mp4"));
            r.setRawHeader("Cookie", "VLSESS=" + session);
            for (const QByteArray name : {"Referer", "X-VL-App"})
                r.setRawHeader(name, name == missing ? QByteArray() : "x");
            r.setRawHeader("User-Agent", missing == "User-Agent" ? "Mozilla/5.0" : "VelmoraApp/1.0.0");
            QNetworkReply *reply = net.get(r);
            QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
            delete reply;
        }
    }

    void ranges_data()
    {
        const qint64 size = QFileInfo(mediaDir + u"/ads/ad15_640.mp4").size();
        const QByteArray total = '/' + QByteArray::number(size);
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("none") << QByteArray() << 200 << 0LL << size << QByteArray();
        QTest::newRow("first bytes") << QByteArray("bytes=0-99") << 206 << 0LL << 100LL << "bytes 0-99" + total;
        QTest::newRow("from an offset") << QByteArray("bytes=1000-") << 206 << 1000LL << size - 1000 << "bytes 1000-" + QByteArray::number(size - 1) + total;
        QTest::newRow("last bytes") << QByteArray("bytes=-10") << 206 << size - 10 << 10LL << "bytes " + QByteArray::number(size - 10) + '-' + QByteArray::number(size - 1) + total;
        QTest::newRow("past the end") << QByteArray("bytes=0-99999999") << 206 << 0LL << size << "bytes 0-" + QByteArray::number(size - 1) + total;
        QTest::newRow("beyond the file") << "bytes=" + QByteArray::number(size) + '-' << 416 << 0LL << 0LL << "bytes *" + total;
        QTest::newRow("backwards: ignored") << QByteArray("bytes=5-2") << 200 << 0LL << size << QByteArray();
        QTest::newRow("two ranges: ignored") << QByteArray("bytes=0-1,5-6") << 200 << 0LL << size << QByteArray();
        QTest::newRow("another unit: ignored") << QByteArray("items=0-1") << 200 << 0LL << size << QByteArray();
        QTest::newRow("not a number: ignored") << QByteArray("bytes=a-b") << 200 << 0LL << size << QByteArray();
    }
    void ranges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, from);
        QFETCH(qint64, length);
        QFETCH(QByteArray, contentRange);
        QFile file(mediaDir + u"/ads/ad15_640.mp4");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Seen seen = get(u"/media/ads/ad15_640.mp4"_qs, false, range);
        QCOMPARE(seen.status, status);
        QCOMPARE(seen.body, file.readAll().mid(from, length));
        QCOMPARE(seen.contentRange, contentRange);
    }

    void streamAddressesAndMaster()
    {
        const QJsonObject stream = QJsonDocument::fromJson(get(u"/sys/stream.php?n=old"_qs, true).body).object();
        QCOMPARE(stream[u"ok"].toBool(), true);
        const QString nonce = stream[u"nonce"].toString();
        QVERIFY(!nonce.isEmpty());
        QCOMPARE(stream[u"url"].toString(), service->origin() + u"/live/hd/index.m3u8?n=" + nonce);
        QCOMPARE(stream[u"url_mid"].toString(), service->origin() + u"/live/hd_mid/index.m3u8?n=" + nonce);
        QCOMPARE(stream[u"url_eco"].toString(), service->origin() + u"/live/480/index.m3u8?n=" + nonce);
        QVERIFY(QJsonDocument::fromJson(get(u"/sys/stream.php?n=old"_qs, true).body)[u"nonce"] != nonce);

        const QByteArray master = get(u"/sys/hls_master.php?n=" + nonce, true).body;
        QVERIFY(master.startsWith("#EXTM3U\n"));
        for (const char *variant : {"BANDWIDTH=", "RESOLUTION=854x480", "RESOLUTION=960x540", "RESOLUTION=1280x720"})
            QVERIFY2(master.contains(variant), variant);
        for (const char *quality : {"480", "hd_mid", "hd"})
            QVERIFY(master.contains(QByteArray("\n/live/" + QByteArray(quality) + "/index.m3u8?n=" + nonce.toLatin1() + '\n')));
    }

    void theLivePlaylistSlides()
    {
        const QByteArray first = get(u"/live/480/index.m3u8"_qs, true).body;
        QVERIFY(first.contains("#EXT-X-TARGETDURATION:2\n"));
        QVERIFY(!first.contains("ENDLIST"));
        const qint64 sequence = sequenceOf(first);
        QCOMPARE(first.count("#EXTINF:2.000000,\n"), 6);
        for (qint64 n = sequence; n < sequence + 6; ++n)
            QVERIFY(first.contains(QByteArray("\nseg.ts?s=" + QByteArray::number(n) + '\n')));
        const QByteArray last = get(u"/live/480/seg.ts?s="_qs + QString::number(sequence + 5), true).body;
        QVERIFY(!last.isEmpty() && last.size() % 188 == 0 && last.front() == 0x47);
        QTRY_VERIFY_WITH_TIMEOUT(sequenceOf(get(u"/live/480/index.m3u8"_qs, true).body) > sequence, 5'000);
    }

    void eachLoopContinuesTheLastOne()
    {
        LiveLoop loop;
        QString error;
        QVERIFY2(loop.load(mediaDir + u"/live/480", &error), qPrintable(error));
        QCOMPARE(loop.segmentMs(), 2000);
        const int count = 8, video = 256, audio = 257; // ffmpeg's segments, its PIDs
        for (int pid : {video, audio}) {
            QCOMPARE(firstStamp(loop.segment(count), pid) - firstStamp(loop.segment(0), pid), 16 * 90'000);
            QCOMPARE(firstStamp(loop.segment(5 * count + 3), pid) - firstStamp(loop.segment(3), pid), 5 * 16 * 90'000);
        }
        // Continuity counters run on from the end of a loop into the next one, PID by PID.
        const auto ending = counters(loop.segment(count - 1)), starting = counters(loop.segment(count));
        QVERIFY(!ending.isEmpty());
        for (auto it = ending.begin(); it != ending.end(); ++it)
            QCOMPARE(starting.value(it.key()).first, (it->second + 1) % 16);
        QVERIFY(loop.segment(-1).isEmpty());
        QVERIFY(!LiveLoop().load(mediaDir + u"/live/none", &error));
        QVERIFY(error.contains(u"none"));
    }
};

QTEST_GUILESS_MAIN(MediaTest)
#include "MediaTest.moc"

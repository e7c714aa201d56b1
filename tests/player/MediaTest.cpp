// SPDX-License-Identifier: GPL-3.0-or-later
#include "DevService.h"
#include "LiveLoop.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The macro must expand to a string literal. The same files are read from disk here to check what
// the service sends.
const QString mediaDir = QStringLiteral(VELMORA_MEDIA_DIR);
// The common starting state, posted to /_dev/live: the reset also brings the playlist window back
// to 6 segments. Tests that change the state post it again at their end.
const QByteArray vip = "{\"reset\":true,\"premium\":true}";

// What get() brings back from one request.
struct Seen
{
    // -1 means no finished reply within the time limit; 0 means a reply that ended without any
    // HTTP status, as from a dead host.
    int status = -1;
    QByteArray body, contentRange;
};

// What the first packet of `pid` carrying a PES header says: its presentation time stamp.
qint64 firstStamp(const QByteArray &ts, int pid)
{
    // Steps by whole packets of 188 bytes and ignores a shorter rest. It does not search for the
    // sync byte, so the data must start on a packet boundary.
    for (qsizetype at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *p = reinterpret_cast<const uchar *>(ts.constData() + at);
        // Flag 0x20 announces an adaptation field, whose length is in byte 4. With a length of 7
        // the payload starts at 5 + 7 = 12, without the field at 4.
        const int payload = (p[3] & 0x20) ? 5 + p[4] : 4;
        // The PID has 13 bits across two bytes: 0x01 and 0x00 make 256. 0x40 marks a packet where
        // a PES header begins, and 0x80 in that header's byte 7 says that a presentation time
        // stamp is present.
        if (((p[1] & 0x1F) << 8 | p[2]) == pid && (p[1] & 0x40) && (p[7 + payload] & 0x80)) {
            const uchar *s = p + payload + 9;
            // The stamp's 33 bits lie in five bytes as 3, 8, 7, 8 and 7 bits, with marker bits
            // between that the shifts drop. The upper parts are widened to qint64 first, because 3
            // bits shifted by 30 do not fit an int.
            return qint64(s[0] >> 1 & 7) << 30 | qint64(s[1]) << 22 | qint64(s[2] >> 1) << 15 | s[3] << 7 | s[4] >> 1;
        }
    }
    // No real stamp is negative, so -1 can only mean that none was found.
    return -1;
}

// The continuity counter of each PID's first and last packet carrying payload.
QHash<int, std::pair<int, int>> counters(const QByteArray &ts)
{
    QHash<int, std::pair<int, int>> out;
    for (qsizetype at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *p = reinterpret_cast<const uchar *>(ts.constData() + at);
        // A packet without payload does not advance the counter, so it would spoil the comparison
        // between two segments.
        if (!(p[3] & 0x10))
            continue;
        const int pid = (p[1] & 0x1F) << 8 | p[2];
        auto it = out.find(pid);
        // The first packet of a PID sets `first`; the 0 beside it is replaced just below, so a PID
        // with a single packet has the same value twice.
        if (it == out.end())
            it = out.insert(pid, {p[3] & 0x0F, 0});
        it->second = p[3] & 0x0F;
    }
    return out;
}

} // namespace

// Starts one DevService for all its tests and asks it over plain HTTP, as a signed-in member with
// the program's headers or as a stranger with none. The /_dev/ addresses change the service's
// state, and that state outlasts a test. The last test needs no service: it works on LiveLoop
// directly.
class MediaTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DevService> service;
    QNetworkAccessManager net;
    // The cookie's value, set in initTestCase(); requests made as a member depend on it.
    QByteArray session;

    QByteArray livePage() const { return (service->origin() + u"/live.php").toUtf8(); }

    // As the member's player asks, from the live page unless `referer` says otherwise.
    QNetworkRequest request(const QString &path, bool member, const QByteArray &range, const QByteArray &referer)
    {
        QNetworkRequest r(QUrl(service->origin() + path));
        r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        if (member) {
            r.setRawHeader("Cookie", "VLSESS=" + session);
            // Only a null referer, the default argument, falls back to the live page.
            r.setRawHeader("Referer", referer.isNull() ? livePage() : referer);
            r.setRawHeader("User-Agent", "Mozilla/5.0 (KHTML, like Gecko) VelmoraApp/1.0.0");
            r.setRawHeader("X-VL-App", "mac-1.0.0");
        }
        if (!range.isEmpty())
            r.setRawHeader("Range", range);
        return r;
    }

    // Runs the event loop until the reply ends, for 10 s at most, then hands over status, body and
    // Content-Range. On a timeout the returned Seen keeps its -1 and its empty fields.
    Seen get(const QString &path, bool member, const QByteArray &range = {}, const QByteArray &referer = {})
    {
        QNetworkReply *reply = net.get(request(path, member, range, referer));
        Seen seen;
        // Everything is copied out here, before the reply is handed to deleteLater().
        if (QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000))
            seen = {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                    reply->rawHeader("Content-Range")};
        reply->deleteLater();
        return seen;
    }

    // Sends neither cookie nor program headers; the tests use it for the /_dev/ addresses alone.
    // Returns the HTTP status, 0 if the reply ended without one, or -1 after 10 s.
    int post(const QString &path, const QByteArray &json)
    {
        QNetworkRequest r(QUrl(service->origin() + path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = net.post(r, json);
        const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000);
        reply->deleteLater();
        return done ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
    }

    // A body that is not a JSON object gives an empty object, so a refusal shows up as missing
    // fields in the caller's comparisons.
    QJsonObject json(const QString &path) { return QJsonDocument::fromJson(get(path, true).body).object(); }

    // Gives 0 when the tag is missing, since the empty capture converts to 0.
    static qint64 sequenceOf(const QByteArray &playlist)
    {
        return QRegularExpression(u"#EXT-X-MEDIA-SEQUENCE:(\\d+)"_s)
            .match(QString::fromLatin1(playlist))
            .captured(1)
            .toLongLong();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: signing in needs a running service, and requests as a member need the
        // session.
        service = std::make_unique<DevService>();
        QVERIFY(service->start());
        session = service->signIn();
        // A VIP, offered every quality: the refusals to a free member have their own test.
        QCOMPARE(post(u"/_dev/live"_s, vip), 200);
    }

    void whoMayFetch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("stranger"); // no cookie, no program headers
        QTest::addColumn<int>("member");
        // Ads are open to strangers, which is why ranges() can fetch one without a session.
        QTest::newRow("ad") << u"/media/ads/ad30_1920.mp4"_s << 200 << 200;
        QTest::newRow("replay") << u"/media/vod/replay60.mp4"_s << 403 << 200;
        QTest::newRow("master") << u"/sys/hls_master.php?n=x"_s << 403 << 200;
        QTest::newRow("low quality") << u"/live/480/index.m3u8?n=x"_s << 403 << 200;
        QTest::newRow("medium quality") << u"/live/hd_mid/index.m3u8?n=x"_s << 403 << 200;
        QTest::newRow("high quality") << u"/live/hd/index.m3u8?n=x"_s << 403 << 200;
        QTest::newRow("segment") << u"/live/hd/seg.ts?s=0"_s << 403 << 200;
        // The member learns that the segment does not exist yet (404); the stranger is refused
        // with 403 whatever the number.
        QTest::newRow("future segment") << u"/live/hd/seg.ts?s=99999"_s << 403 << 404;
        QTest::newRow("segment without number") << u"/live/hd/seg.ts?s=x"_s << 403 << 404;
        // The one address here that answers a stranger with 401 instead of 403.
        QTest::newRow("stream addresses") << u"/sys/stream.php?n=x"_s << 401 << 200;
        QTest::newRow("no such ad") << u"/media/ads/ad45_640.mp4"_s << 404 << 404;
    }
    void whoMayFetch()
    {
        QFETCH(QString, path);
        QFETCH(int, stranger);
        QFETCH(int, member);
        QCOMPARE(get(path, false).status, stranger);
        QCOMPARE(get(path, true).status, member);
    }

    // The live stream is the live page's: asked from elsewhere, or by an unsigned address, it is refused.
    void liveStreamIsThePagesAlone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("referer"); // the origin's host stands for ORIGIN
        QTest::addColumn<int>("status");
        const QByteArray page = "ORIGIN/live.php";
        QTest::newRow("playlist from the page") << u"/live/480/index.m3u8?n=x"_s << page << 200;
        QTest::newRow("master from the page") << u"/sys/hls_master.php?n=x"_s << page << 200;
        QTest::newRow("segment from the page") << u"/live/hd/seg.ts?s=0"_s << page << 200;
        QTest::newRow("from the home page") << u"/live/480/index.m3u8?n=x"_s << QByteArray("ORIGIN/") << 403;
        QTest::newRow("from the replays") << u"/live/hd/seg.ts?s=0"_s << QByteArray("ORIGIN/replays.php") << 403;
        // The Referer has to be the page's exact address: a query behind it is enough for a
        // refusal.
        QTest::newRow("page with a query") << u"/sys/hls_master.php?n=x"_s << page + "?x=1" << 403;
        QTest::newRow("page of another host")
            << u"/live/480/index.m3u8?n=x"_s << QByteArray("https://www.velmora.fr/live.php") << 403;
        // These three rows have the right page, so the refusal comes from the signature alone, be
        // it missing or empty. "x" is accepted in the rows above.
        QTest::newRow("unsigned playlist") << u"/live/480/index.m3u8"_s << page << 403;
        QTest::newRow("empty signature") << u"/live/hd_mid/index.m3u8?n="_s << page << 403;
        QTest::newRow("unsigned master") << u"/sys/hls_master.php"_s << page << 403;
        // Replays are not tied to the live page: the home page as Referer will do.
        QTest::newRow("replay from anywhere") << u"/media/vod/replay20.mp4"_s << QByteArray("ORIGIN/") << 200;
    }
    void liveStreamIsThePagesAlone()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, referer);
        QFETCH(int, status);
        // Filled in at run time with the running service's origin. The row for another host has no
        // ORIGIN in it and stays as it is.
        referer.replace("ORIGIN", service->origin().toUtf8());
        QCOMPARE(get(path, true, {}, referer).status, status);
    }

    // A free member is offered the low quality alone, in the state and in each refresh; a VIP all three.
    void freeMemberGetsTheLowQualityAlone_data()
    {
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QStringList>("qualities"); // url, url_mid, url_eco
        // For a free member `url` falls back to 480, the same as `url_eco`, and `url_mid` is
        // empty.
        QTest::newRow("free") << false << QStringList{u"480"_s, QString(), u"480"_s};
        QTest::newRow("VIP") << true << QStringList{u"hd"_s, u"hd_mid"_s, u"480"_s};
    }
    void freeMemberGetsTheLowQualityAlone()
    {
        QFETCH(bool, premium);
        QFETCH(QStringList, qualities);
        // A reset without "premium" makes a free member, whatever the row before left behind.
        QCOMPARE(post(u"/_dev/live"_s, premium ? vip : QByteArray("{\"reset\":true}")), 200);
        // The refresh answers with a new nonce and signs its addresses with it. The live state,
        // asked for after that, still signs with "demo", so the loop checks each set of addresses
        // against its own signature.
        const QJsonObject refreshed = json(u"/sys/stream.php?n=demo"_s);
        const QString nonce = refreshed[u"nonce"].toString();
        for (const auto &[stream, signature] :
             {std::pair{json(u"/api/v1/live.php"_s)[u"stream"].toObject(), u"demo"_s}, std::pair{refreshed, nonce}}) {
            const auto address = [&](const QString &quality) {
                // An empty quality expects an empty string, which is also what toString() gives
                // for a missing field.
                return quality.isEmpty() ? QString()
                                         : service->origin() + u"/live/" + quality + u"/index.m3u8?n=" + signature;
            };
            QCOMPARE(stream[u"url"].toString(), address(qualities[0]));
            QCOMPARE(stream[u"url_mid"].toString(), address(qualities[1]));
            QCOMPARE(stream[u"url_eco"].toString(), address(qualities[2]));
        }
        // What is not offered is refused too.
        for (const QString &quality : {u"480"_s, u"hd_mid"_s, u"hd"_s}) {
            // The segments follow the same rule as the playlists, so knowing a segment's address
            // does not get round the offer.
            const int status = premium || quality == u"480" ? 200 : 403;
            QCOMPARE(get(u"/live/" + quality + u"/index.m3u8?n=x", true).status, status);
            QCOMPARE(get(u"/live/" + quality + u"/seg.ts?s=0", true).status, status);
        }
        QCOMPARE(post(u"/_dev/live"_s, vip), 200);
    }

    // The media host misbehaves while the service answers, until told to heal.
    void mediaFaults()
    {
        const auto fault = [this](const QByteArray &json) { return post(u"/_dev/media"_s, json); };
        const QString segment = u"/live/480/seg.ts?s=0"_s;
        // Measured before any fault is set, as the reference for the rate and the sizes below. The
        // check on 10,000 bytes makes sure that this is a segment and not a short error answer.
        const qsizetype size = get(segment, true).body.size();
        QVERIFY(size > 10'000);

        QCOMPARE(fault("{\"fault\":\"dead\"}"), 200);
        // 0, not -1: the reply ends without an HTTP status instead of running into the time limit.
        QCOMPARE(get(segment, true).status, 0);                       // no answer at all
        QCOMPARE(get(u"/sys/stream.php?n=x"_s, true).status, 200);    // the service itself answers
        QCOMPARE(get(u"/media/ads/ad5_640.mp4"_s, true).status, 200); // ad servers are elsewhere

        // The rate is in bytes per second, so a rate equal to the size means one second. Setting
        // it also ends the "dead" fault, as the 200 below shows.
        const int rate = int(size); // the segment in about a second
        QCOMPARE(fault("{\"rate\":" + QByteArray::number(rate) + '}'), 200);
        QElapsedTimer took;
        took.start();
        const Seen capped = get(segment, true);
        QCOMPARE(capped.status, 200);
        QCOMPARE(capped.body.size(), size);
        // Only a lower bound, with some slack: a slow machine does not fail the test.
        QVERIFY2(took.elapsed() >= 800, qPrintable(QString::number(took.elapsed())));
        // Two answers at once share the one line: both take about two seconds.
        took.restart();
        // Sent through net directly, since get() would wait for the first answer before asking for
        // the second.
        std::unique_ptr<QNetworkReply> first(net.get(request(segment, true, {}, {})));
        std::unique_ptr<QNetworkReply> second(net.get(request(segment, true, {}, {})));
        QVERIFY(QTest::qWaitFor([&] { return first->isFinished() && second->isFinished(); }, 10'000));
        QCOMPARE(first->readAll().size() + second->readAll().size(), 2 * size);
        // Twice the size at one size per second is two seconds. With the full rate for each
        // answer, both would end after about one and miss this bound.
        QVERIFY2(took.elapsed() >= 1'700, qPrintable(QString::number(took.elapsed())));

        // An unknown fault and a negative rate are both refused with 400.
        QCOMPARE(fault("{\"fault\":\"sometimes\"}"), 400);
        QCOMPARE(fault("{\"rate\":-5}"), 400);
        // Heals the host, which the tests after this one share.
        QCOMPARE(fault("{\"fault\":\"none\"}"), 200);
        QCOMPARE(get(segment, true).status, 200);
    }

    // Leaves out one program header at a time, with a valid cookie, and expects 403 each time.
    void eachProgramHeaderIsNeeded()
    {
        for (const QByteArray missing : {"Referer", "User-Agent", "X-VL-App"}) {
            QNetworkRequest r(QUrl(service->origin() + u"/media/vod/replay20.mp4"));
            r.setRawHeader("Cookie", "VLSESS=" + session);
            // A null value makes Qt leave the header out; the one that is not being tested gets a
            // placeholder.
            for (const QByteArray name : {"Referer", "X-VL-App"})
                r.setRawHeader(name, name == missing ? QByteArray() : "x");
            // The User-Agent loses the program's name instead of being left out, because Qt sends
            // one of its own when none is set.
            r.setRawHeader("User-Agent", missing == "User-Agent" ? "Mozilla/5.0" : "VelmoraApp/1.0.0");
            QNetworkReply *reply = net.get(r);
            QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
            delete reply;
        }
    }

    void ranges_data()
    {
        // Taken from the file on disk, so the rows still hold when the ad is replaced by one of
        // another length.
        const qint64 size = QFileInfo(mediaDir + u"/ads/ad15_640.mp4").size();
        const QByteArray total = '/' + QByteArray::number(size);
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("none") << QByteArray() << 200 << 0LL << size << QByteArray();
        // Both ends of a range are included: 0-99 is 100 bytes.
        QTest::newRow("first bytes") << QByteArray("bytes=0-99") << 206 << 0LL << 100LL << "bytes 0-99" + total;
        QTest::newRow("from an offset") << QByteArray("bytes=1000-") << 206 << 1000LL << size - 1000
                                        << "bytes 1000-" + QByteArray::number(size - 1) + total;
        // A range without a start counts from the end: for a file of 1000 bytes, -10 means bytes
        // 990 to 999.
        QTest::newRow("last bytes") << QByteArray("bytes=-10") << 206 << size - 10 << 10LL
                                    << "bytes " + QByteArray::number(size - 10) + '-' + QByteArray::number(size - 1)
                + total;
        // The end is cut back to the last byte, and the answer is still a 206 although it holds
        // the whole file.
        QTest::newRow("past the end") << QByteArray("bytes=0-99999999") << 206 << 0LL << size
                                      << "bytes 0-" + QByteArray::number(size - 1) + total;
        // The last byte is size - 1, so a start at size is already outside: 416, no body, and a
        // Content-Range that gives only the total.
        QTest::newRow("beyond the file") << "bytes=" + QByteArray::number(size) + '-' << 416 << 0LL << 0LL
                                         << "bytes *" + total;
        // From here on the header is disregarded: the whole file with 200 and no Content-Range.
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
        const Seen seen = get(u"/media/ads/ad15_640.mp4"_s, false, range);
        QCOMPARE(seen.status, status);
        // Compared with the bytes on disk, so a wrong offset fails even when the length is right.
        QCOMPARE(seen.body, file.readAll().mid(from, length));
        QCOMPARE(seen.contentRange, contentRange);
    }

    void streamAddressesAndMaster()
    {
        QCOMPARE(post(u"/_dev/live"_s, "{\"premium\":true}"), 200);
        const QJsonObject stream = QJsonDocument::fromJson(get(u"/sys/stream.php?n=old"_s, true).body).object();
        QCOMPARE(stream[u"ok"].toBool(), true);
        const QString nonce = stream[u"nonce"].toString();
        QVERIFY(!nonce.isEmpty());
        QCOMPARE(stream[u"url"].toString(), service->origin() + u"/live/hd/index.m3u8?n=" + nonce);
        QCOMPARE(stream[u"url_mid"].toString(), service->origin() + u"/live/hd_mid/index.m3u8?n=" + nonce);
        QCOMPARE(stream[u"url_eco"].toString(), service->origin() + u"/live/480/index.m3u8?n=" + nonce);
        // The same question asked twice must bring a different nonce.
        QVERIFY(QJsonDocument::fromJson(get(u"/sys/stream.php?n=old"_s, true).body)[u"nonce"] != nonce);

        const QByteArray master = get(u"/sys/hls_master.php?n=" + nonce, true).body;
        QVERIFY(master.startsWith("#EXTM3U\n"));
        for (const char *variant : {"BANDWIDTH=", "RESOLUTION=854x480", "RESOLUTION=960x540", "RESOLUTION=1280x720"})
            QVERIFY2(master.contains(variant), variant);
        // The line breaks on both sides make sure that each address stands alone on its line. It
        // carries no host, unlike the full addresses from stream.php, and passes on the nonce the
        // master was asked with.
        for (const char *quality : {"480", "hd_mid", "hd"})
            QVERIFY(master.contains(
                QByteArray("\n/live/" + QByteArray(quality) + "/index.m3u8?n=" + nonce.toLatin1() + '\n')));
        QCOMPARE(post(u"/_dev/live"_s, vip), 200);
    }

    void theLivePlaylistSlides()
    {
        const QByteArray first = get(u"/live/480/index.m3u8?n=x"_s, true).body;
        QVERIFY(first.contains("#EXT-X-TARGETDURATION:2\n"));
        // An end tag would tell a player that the stream is over and that it need not load the
        // playlist again.
        QVERIFY(!first.contains("ENDLIST"));
        const qint64 sequence = sequenceOf(first);
        QCOMPARE(first.count("#EXTINF:2.000000,\n"), 6);
        // The numbers run on without a gap from the media sequence: with 40 as the first, 40 to 45
        // are listed.
        for (qint64 n = sequence; n < sequence + 6; ++n)
            QVERIFY(first.contains(QByteArray("\nseg.ts?s=" + QByteArray::number(n) + '\n')));
        // The newest segment listed must already be there to fetch.
        const QByteArray last = get(u"/live/480/seg.ts?s="_s + QString::number(sequence + 5), true).body;
        // A transport stream is made of whole packets of 188 bytes, each starting with the sync
        // byte 0x47.
        QVERIFY(!last.isEmpty() && last.size() % 188 == 0 && last.front() == 0x47);
        // The playlist is fetched anew on each try. With segments of 2 s, a step forward fits well
        // within 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(sequenceOf(get(u"/live/480/index.m3u8?n=x"_s, true).body) > sequence, 5'000);
    }

    void theWindowIsSteered_data()
    {
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("listed");
        QTest::newRow("demo") << QByteArray("{}") << 200 << 6;
        QTest::newRow("short") << QByteArray("{\"window\":1}") << 200 << 1;
        QTest::newRow("three") << QByteArray("{\"window\":3}") << 200 << 3;
        // 900 segments of 2 s are 1800 s. They are listed right away, not gathered as time passes.
        QTest::newRow("half an hour, full at once") << QByteArray("{\"window\":900}") << 200 << 900;
        QTest::newRow("the longest") << QByteArray("{\"window\":1800}") << 200 << 1800;
        // This and the next three rows are refused and must leave the window at 6; 1 and 1800
        // above are the limits still accepted.
        QTest::newRow("none") << QByteArray("{\"window\":0}") << 400 << 6;
        QTest::newRow("too long") << QByteArray("{\"window\":1801}") << 400 << 6;
        QTest::newRow("a fraction") << QByteArray("{\"window\":2.5}") << 400 << 6;
        QTest::newRow("a text") << QByteArray("{\"window\":\"9\"}") << 400 << 6;
        // The window asked for must survive the reset in the same request.
        QTest::newRow("reset with it") << QByteArray("{\"reset\":true,\"premium\":true,\"window\":4}") << 200 << 4;
    }

    void theWindowIsSteered()
    {
        QFETCH(QByteArray, asked);
        QFETCH(int, status);
        QFETCH(int, listed);
        // Puts the window back to 6 first, which the refused rows count on.
        QCOMPARE(post(u"/_dev/live"_s, vip), 200);
        QCOMPARE(post(u"/_dev/live"_s, asked), status);
        for (const QString quality : {u"480"_s, u"hd"_s}) {
            const QByteArray playlist = get(u"/live/" + quality + u"/index.m3u8?n=x", true).body;
            QCOMPARE(int(playlist.count("#EXTINF:")), listed);
            // Every segment listed, the oldest too, is served.
            const qint64 first = sequenceOf(playlist);
            // The first segment listed has to match the sequence number, or the fetch below would
            // ask for a segment that is not in the list.
            QVERIFY(playlist.contains(QByteArray("\nseg.ts?s=" + QByteArray::number(first) + '\n')));
            QCOMPARE(get(u"/live/" + quality + u"/seg.ts?s=" + QString::number(first), true).status, 200);
        }
        QCOMPARE(post(u"/_dev/live"_s, vip), 200);
    }

    void eachLoopContinuesTheLastOne()
    {
        LiveLoop loop;
        QString error;
        QVERIFY2(loop.load(mediaDir + u"/live/480", &error), qPrintable(error));
        QCOMPARE(loop.segmentMs(), 2000);
        // Eight segments of 2 s make a loop of 16 s, which is 16 * 90,000 = 1,440,000 ticks of the
        // 90 kHz clock.
        const int count = 8, video = 256, audio = 257; // ffmpeg's segments, its PIDs
        for (int pid : {video, audio}) {
            // Segment 8 is segment 0 again, stamped one loop later. If neither had a stamp, the
            // difference would be 0 and the check would fail.
            QCOMPARE(firstStamp(loop.segment(count), pid) - firstStamp(loop.segment(0), pid), 16 * 90'000);
            // Segment 43 is segment 3 after five loops; the distance grows with the number of
            // loops and does not start over.
            QCOMPARE(firstStamp(loop.segment(5 * count + 3), pid) - firstStamp(loop.segment(3), pid), 5 * 16 * 90'000);
        }
        // Continuity counters run on from the end of a loop into the next one, PID by PID.
        const auto ending = counters(loop.segment(count - 1)), starting = counters(loop.segment(count));
        // Without this check, a segment with no packets would pass the loop below unseen.
        QVERIFY(!ending.isEmpty());
        for (auto it = ending.begin(); it != ending.end(); ++it)
            QCOMPARE(starting.value(it.key()).first, (it->second + 1) % 16);
        // A number before the start gives an empty segment.
        QVERIFY(loop.segment(-1).isEmpty());
        QVERIFY(!LiveLoop().load(mediaDir + u"/live/none", &error));
        // The message must name the directory that could not be loaded.
        QVERIFY(error.contains(u"none"));
    }
};

QTEST_GUILESS_MAIN(MediaTest)
#include "MediaTest.moc"

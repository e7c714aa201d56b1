// SPDX-License-Identifier: GPL-3.0-or-later
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

// The velmora-devservice program as a developer starts it.
class DevServiceProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void announcesItsAddressAndServes()
    {
        QProcess program;
        // Port 0 lets the system pick a free port, so runs side by side do not collide. The port
        // picked is known only from the line the program prints.
        program.start(QStringLiteral(DEVSERVICE_PROGRAM), {u"--port"_s, u"0"_s});
        QTRY_VERIFY(program.canReadLine());
        const QString line = QString::fromUtf8(program.readLine());
        // The pattern covers the whole line with its newline, and the first digit 1 to 9 rejects a
        // program that prints the port 0 it was given.
        const QRegularExpressionMatch match =
            QRegularExpression(u"^velmora-devservice listening on (http://127\\.0\\.0\\.1:[1-9]\\d*)\n$"_s).match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));

        QNetworkAccessManager net;
        QNetworkReply *reply = net.get(QNetworkRequest(QUrl(match.captured(1) + u"/api/v1/me.php"_s)));
        QTRY_VERIFY(reply->isFinished());
        // The bytes are compared, not the parsed JSON, so the order of the keys and the lack of
        // spaces count too.
        QCOMPARE(reply->readAll(), R"({"logged":false,"ok":true})");

        program.kill();
        // Once the process has ended nothing more can arrive, so the check below sees all that it
        // wrote after the first line.
        QVERIFY(program.waitForFinished());
        QVERIFY(program.readAllStandardOutput().isEmpty()); // exactly one line
    }

    // The demo gives a VIP half an hour of the live stream to rewind; a free member keeps the short
    // window, and a steered one holds for both.
    void demoWindows_data()
    {
        QTest::addColumn<QByteArray>("steered");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("listed"); // segments in the media playlist
        QTest::newRow("free member") << QByteArray("{}") << u"480"_s << 6;
        // Half an hour in 900 segments makes 2 seconds each: 900 x 2 = 1800 seconds.
        QTest::newRow("VIP") << QByteArray(R"({"premium":true})") << u"hd"_s << 900;
        // Reset and premium come in one request: the reset must not undo the premium sent along
        // with it.
        QTest::newRow("VIP after a reset") << QByteArray(R"({"reset":true,"premium":true})") << u"hd"_s << 900;
        // The steered 3 wins over the VIP's 900, as the 40 below wins over the free member's 6.
        QTest::newRow("VIP, a window steered") << QByteArray(R"({"premium":true,"window":3})") << u"480"_s << 3;
        QTest::newRow("free member, a window steered") << QByteArray(R"({"window":40})") << u"480"_s << 40;
    }
    void demoWindows()
    {
        QFETCH(QByteArray, steered);
        QFETCH(QString, quality);
        QFETCH(int, listed);
        QProcess program;
        program.start(QStringLiteral(DEVSERVICE_PROGRAM), {u"--port"_s, u"0"_s});
        QTRY_VERIFY(program.canReadLine());
        const QString origin =
            QRegularExpression(u"http://\\S+"_s).match(QString::fromUtf8(program.readLine())).captured();
        QVERIFY(!origin.isEmpty());
        QNetworkAccessManager net;
        // A time-out gives a null array, which fails each of the checks made on the result below:
        // isNull(), contains() and startsWith().
        const auto finished = [](QNetworkReply *reply) {
            return QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000) ? reply->readAll() : QByteArray();
        };
        // The session cookie of this answer stays in the manager's jar and goes along with the
        // later requests, so signing in has to come first.
        QVERIFY(!finished(net.get(QNetworkRequest(QUrl(origin + u"/_dev/signin"_s)))).isNull());
        QNetworkRequest steer(QUrl(origin + u"/_dev/live"_s));
        steer.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QVERIFY(finished(net.post(steer, steered)).contains("\"ok\":true"));

        // As the live page's player asks.
        QNetworkRequest playlist(QUrl(origin + u"/live/"_s + quality + u"/index.m3u8?n=demo"_s));
        playlist.setRawHeader("Referer", (origin + u"/live.php"_s).toUtf8());
        playlist.setRawHeader("User-Agent", "Mozilla/5.0 (KHTML, like Gecko) VelmoraApp/1.0.0");
        playlist.setRawHeader("X-VL-App", "mac-1.0.0");
        const QByteArray listing = finished(net.get(playlist));
        QVERIFY2(listing.startsWith("#EXTM3U"), listing.constData());
        // An HLS media playlist has one EXTINF tag for each segment, so counting the tags counts
        // the segments.
        QCOMPARE(int(listing.count("#EXTINF:")), listed);
        program.kill();
        QVERIFY(program.waitForFinished());
    }

    void refusesWhatItCannotServe_data()
    {
        QTest::addColumn<QString>("port"); // "taken": a port another program listens on
        QTest::addColumn<QString>("message");
        QTest::newRow("port taken") << u"taken"_s << u"cannot listen on 127.0.0.1:"_s;
        QTest::newRow("not a number") << u"http"_s << u"--port takes a number"_s;
        // One above 65535, the largest number a 16-bit port can hold.
        QTest::newRow("too large") << u"65536"_s << u"--port takes a number"_s;
    }
    void refusesWhatItCannotServe()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        QTcpServer other;
        // The row cannot name a port in advance, so one is taken here and its number replaces the
        // word. The listening socket lives until the test returns and so holds the port while the
        // program tries it.
        if (port == u"taken") {
            QVERIFY(other.listen(QHostAddress::LocalHost));
            port = QString::number(other.serverPort());
        }
        QProcess program;
        program.start(QStringLiteral(DEVSERVICE_PROGRAM), {u"--port"_s, port});
        // The program has to end by itself: nothing here kills it, and one that kept running would
        // fail at the time-out.
        QTRY_COMPARE(program.state(), QProcess::NotRunning);
        // A normal exit with a non-zero code tells a refusal from a crash. Standard output must
        // stay empty, since a line there is what a caller reads as the address.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(program.exitCode() != 0);
        QVERIFY(program.readAllStandardOutput().isEmpty());
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(DevServiceProgramTest)
#include "DevServiceProgramTest.moc"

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
    // Port 0 lets the system choose a free port, so the test learns the address from the printed
    // line alone. The pattern refuses a port starting with 0, which would mean the request was
    // echoed instead of the port really bound.
    void announcesItsAddressAndServes()
    {
        QProcess program;
        program.start(QStringLiteral(DEVSERVICE_PROGRAM), {u"--port"_s, u"0"_s});
        QTRY_VERIFY(program.canReadLine());
        const QString line = QString::fromUtf8(program.readLine());
        const QRegularExpressionMatch match =
            QRegularExpression(u"^velmora-devservice listening on (http://127\\.0\\.0\\.1:[1-9]\\d*)\n$"_s).match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));

        QNetworkAccessManager net;
        QNetworkReply *reply = net.get(QNetworkRequest(QUrl(match.captured(1) + u"/api/v1/me.php"_s)));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), R"({"logged":false,"ok":true})");

        // The program serves until it is killed; only after it has ended is the rest of its output
        // known to be complete.
        program.kill();
        QVERIFY(program.waitForFinished());
        QVERIFY(program.readAllStandardOutput().isEmpty()); // exactly one line
    }

    void refusesWhatItCannotServe_data()
    {
        QTest::addColumn<QString>("port"); // "taken": a port another program listens on
        QTest::addColumn<QString>("message");
        QTest::newRow("port taken") << u"taken"_s << u"cannot listen on 127.0.0.1:"_s;
        QTest::newRow("not a number") << u"http"_s << u"--port takes a number"_s;
        // 65536 is one above the largest TCP port, 65535.
        QTest::newRow("too large") << u"65536"_s << u"--port takes a number"_s;
    }
    void refusesWhatItCannotServe()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        // Declared outside the branch so that it keeps holding the port while the program tries to
        // bind it.
        QTcpServer other;
        if (port == u"taken") {
            QVERIFY(other.listen(QHostAddress::LocalHost));
            port = QString::number(other.serverPort());
        }
        QProcess program;
        program.start(QStringLiteral(DEVSERVICE_PROGRAM), {u"--port"_s, port});
        // The state leaves NotRunning as soon as start() is called, so this waits for the program
        // to give up by itself. It must then exit normally with a failure code, print nothing on
        // standard output and explain itself on standard error.
        QTRY_COMPARE(program.state(), QProcess::NotRunning);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(program.exitCode() != 0);
        QVERIFY(program.readAllStandardOutput().isEmpty());
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(DevServiceProgramTest)
#include "DevServiceProgramTest.moc"

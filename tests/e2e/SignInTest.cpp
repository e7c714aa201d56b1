// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The whole program in a window against the development service: its snapshot tour goes from the
// start-up states through signing in inside the web sheet to every page and the live page's stages.
class SignInTest : public ServiceFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startService(); }

    void signsInThroughTheWebSheet()
    {
        QTemporaryDir profile, pictures;
        QProcess velmora;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        velmora.setProcessEnvironment(env);
        velmora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        velmora.start(QStringLiteral(VELMORA_BIN),
                      {u"--origin"_s, t->origin(), u"--profile"_s, profile.path(), u"--snap"_s, pictures.path()});
        QVERIFY(QTest::qWaitFor([&velmora] { return velmora.state() == QProcess::NotRunning; }, 120'000));
        QCOMPARE(velmora.exitCode(), 0);

        const QStringList states = {u"loading"_s,       u"offline"_s,     u"signed-out"_s,   u"login-sheet"_s,
                                    u"signed-in"_s,     u"page-live"_s,   u"page-replays"_s, u"page-recordings"_s,
                                    u"page-messages"_s, u"page-notifs"_s, u"page-tickets"_s, u"page-account"_s,
                                    u"live-play"_s,     u"live-gate"_s,   u"live-queue"_s,   u"live-wall"_s};
        for (const QString &state : states)
            QVERIFY2(QFileInfo(pictures.filePath(state + u".png")).size() > 1000, qPrintable(state));

        // The sign-in page got the two preset cookies and the program's identity.
        const QList<RecordedRequest> login = t->service().requests(u"/login.php"_s);
        QVERIFY(!login.isEmpty());
        QCOMPARE(login.first().cookie("vl_consent"), "essential");
        QCOMPARE(login.first().cookie("vl_app"), "1");
        QVERIFY(login.first().header("User-Agent").contains("VelmoraApp/"));

        // The session the site gave the web view came back to the program, which kept it.
        const RecordedRequest lastMe = t->service().requests(u"/api/v1/me.php"_s).last();
        QVERIFY(!lastMe.cookie("VLSESS").isEmpty());
        QFile cookies(QDir(profile.path()).filePath(u"cookies.txt"_s));
        QVERIFY(cookies.open(QIODevice::ReadOnly));
        QVERIFY(cookies.readAll().contains(QByteArray("VLSESS=" + lastMe.cookie("VLSESS"))));
    }
};

QTEST_GUILESS_MAIN(SignInTest)
#include "SignInTest.moc"

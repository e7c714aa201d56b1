// SPDX-License-Identifier: GPL-3.0-or-later
#include "CookieFile.h"
#include "Profile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sets no expiry date, which makes a session cookie; its line carries 0 in the expiry field.
QNetworkCookie cookie(const QByteArray &domain, const QByteArray &value = "abc", bool secure = false,
                      const QString &path = u"/"_s)
{
    QNetworkCookie c("VLSESS", value);
    c.setDomain(QString::fromLatin1(domain));
    c.setPath(path);
    c.setSecure(secure);
    return c;
}

// This line is there even when every cookie is left out, so an empty result is the header alone
// and not an empty array.
const QByteArray header = "# Netscape HTTP Cookie File\n";

} // namespace

// Most cases check the text that netscape() builds for one address; the last two check the life of
// the file on disk, from its creation to its removal by the object or by Profile.
class CookieFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyWhereTheAddressMayReceiveThem_data()
    {
        QTest::addColumn<QNetworkCookie>("given");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("line"); // empty: left out

        const QNetworkCookie host = cookie("www.velmora.fr");
        // The leading dot makes it a domain cookie, valid for subdomains too; without it the
        // cookie belongs to one host.
        const QNetworkCookie domain = cookie(".velmora.fr");
        // The tab-separated fields are domain, whether subdomains count, path, secure, expiry,
        // name and value.
        QTest::newRow("host-only, its host") << host << u"https://www.velmora.fr/live/hd/index.m3u8"_s
                                             << QByteArray("www.velmora.fr\tFALSE\t/\tFALSE\t0\tVLSESS\tabc\n");
        QTest::newRow("host-only, another host of the domain")
            << host << u"https://cdn.velmora.fr/a.mp4"_s << QByteArray();
        QTest::newRow("host-only, an ad server") << host << u"https://ads.example.com/a.mp4"_s << QByteArray();
        // Hosts compare without regard to case, and the line is written in lower case.
        QTest::newRow("host-only, its host in capitals")
            << host << u"https://WWW.Velmora.FR/a.mp4"_s
            << QByteArray("www.velmora.fr\tFALSE\t/\tFALSE\t0\tVLSESS\tabc\n");
        QTest::newRow("domain, a subdomain") << domain << u"https://cdn.velmora.fr/a.mp4"_s
                                             << QByteArray(".velmora.fr\tTRUE\t/\tFALSE\t0\tVLSESS\tabc\n");
        // For the bare domain the leading dot is dropped so that the field equals the host, while
        // the flag stays TRUE.
        QTest::newRow("domain, the domain itself")
            << domain << u"https://velmora.fr/a.mp4"_s << QByteArray("velmora.fr\tTRUE\t/\tFALSE\t0\tVLSESS\tabc\n");
        // A plain comparison of endings would accept this host; the match has to begin at a dot.
        QTest::newRow("domain, a name that only ends like it")
            << domain << u"https://evilvelmora.fr/a.mp4"_s << QByteArray();
        // A port given in the address is added to the domain field.
        QTest::newRow("with a port") << cookie("127.0.0.1") << u"http://127.0.0.1:8321/a.mp4"_s
                                     << QByteArray("127.0.0.1:8321\tFALSE\t/\tFALSE\t0\tVLSESS\tabc\n");
        QTest::newRow("domain through a subdomain with a port")
            << domain << u"http://cdn.velmora.fr:8080/a.mp4"_s
            << QByteArray(".velmora.fr:8080\tTRUE\t/\tFALSE\t0\tVLSESS\tabc\n");
        QTest::newRow("another host on the same address")
            << cookie("127.0.0.1") << u"http://localhost:8321/a.mp4"_s << QByteArray();
        // The cookie holds the bare address; the brackets are added on writing, which keeps the
        // colons of the address apart from the one before the port.
        QTest::newRow("IPv6") << cookie("::1") << u"http://[::1]:8321/a.mp4"_s
                              << QByteArray("[::1]:8321\tFALSE\t/\tFALSE\t0\tVLSESS\tabc\n");
        QTest::newRow("secure, https") << cookie("www.velmora.fr", "abc", true) << u"https://www.velmora.fr/a.mp4"_s
                                       << QByteArray("www.velmora.fr\tFALSE\t/\tTRUE\t0\tVLSESS\tabc\n");
        QTest::newRow("secure, plain http")
            << cookie("www.velmora.fr", "abc", true) << u"http://www.velmora.fr/a.mp4"_s << QByteArray();
        // The address lies outside /live and the cookie is written all the same: the path does not
        // filter here, it is only passed on in the third field.
        QTest::newRow("a path of its own")
            << cookie("www.velmora.fr", "abc", false, u"/live"_s) << u"https://www.velmora.fr/sys/hls_master.php"_s
            << QByteArray("www.velmora.fr\tFALSE\t/live\tFALSE\t0\tVLSESS\tabc\n");
        QTest::newRow("a local file") << host << u"file:///tmp/a.mp4"_s << QByteArray();
        // A cookie with a semicolon, line feed or tab in its value is dropped whole, not escaped.
        // A line feed would end the line early and a tab would add a field.
        QTest::newRow("a semicolon in the value")
            << cookie("www.velmora.fr", "a;b") << u"https://www.velmora.fr/a"_s << QByteArray();
        QTest::newRow("a line feed in the value")
            << cookie("www.velmora.fr", "a\nb") << u"https://www.velmora.fr/a"_s << QByteArray();
        QTest::newRow("a tab in the value")
            << cookie("www.velmora.fr", "a\tb") << u"https://www.velmora.fr/a"_s << QByteArray();
        QTest::newRow("quotes and equals signs stay")
            << cookie("www.velmora.fr", "\"a=b\"") << u"https://www.velmora.fr/a"_s
            << QByteArray("www.velmora.fr\tFALSE\t/\tFALSE\t0\tVLSESS\t\"a=b\"\n");
    }
    void onlyWhereTheAddressMayReceiveThem()
    {
        QFETCH(QNetworkCookie, given);
        QFETCH(QString, url);
        QFETCH(QByteArray, line);
        // The whole text is compared, so a row with an empty line also proves that nothing follows
        // the header.
        QCOMPARE(CookieFile::netscape({given}, QUrl(url)), header + line);
    }

    // One cookie has a date and one has none, which gives 1900000000 and 0; the lines keep the
    // order of the list.
    void expiryInSecondsSince1970()
    {
        QNetworkCookie c = cookie("www.velmora.fr");
        c.setExpirationDate(QDateTime::fromSecsSinceEpoch(1'900'000'000, Qt::UTC));
        QCOMPARE(CookieFile::netscape({c, cookie("www.velmora.fr", "two")}, QUrl(u"https://www.velmora.fr/"_s)),
                 header
                     + "www.velmora.fr\tFALSE\t/\tFALSE\t1900000000\tVLSESS\tabc\n"
                       "www.velmora.fr\tFALSE\t/\tFALSE\t0\tVLSESS\ttwo\n");
    }

    void theFileIsPrivateAndGoesWithTheObject()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(u"play-cookies-XXXXXX.txt"_s);
        // Declared outside the block, because the name is still needed once the object that gave
        // it is gone.
        QString path;
        {
            CookieFile file({cookie("127.0.0.1")}, QUrl(u"http://127.0.0.1:8321/a.mp4"_s), name);
            path = file.path();
            QVERIFY(path.startsWith(dir.path() + u"/play-cookies-"));
            QFile f(path);
            // Qt reports the rights of the owner and of the current user separately, so both pairs
            // are masked out. What remains would be rights to execute or rights of the group and
            // others, and there must be none.
            QCOMPARE(f.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                     QFile::Permissions());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), header + "127.0.0.1:8321\tFALSE\t/\tFALSE\t0\tVLSESS\tabc\n");
        }
        // The end of the block destroyed the object, and its file has to go with it.
        QVERIFY(!QFile::exists(path));

        // No cookie matches localhost, so no file is made and the path is empty.
        const CookieFile none({cookie("127.0.0.1")}, QUrl(u"http://localhost:8321/a.mp4"_s), name);
        QVERIFY(none.path().isEmpty());
        // The folder does not exist, so the file cannot be created; this too shows as an empty
        // path and not as an exception.
        const CookieFile unwritable({cookie("127.0.0.1")}, QUrl(u"http://127.0.0.1/a.mp4"_s),
                                    dir.filePath(u"missing/folder/XXXXXX"_s));
        QVERIFY(unwritable.path().isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A process killed while it played leaves its copy behind; the next start (and a sign-out)
    // removes the copies that no running process holds.
    void copiesLeftByAKilledProcessAreRemoved()
    {
        QTemporaryDir dir;
        // Has to come before removeStale(), which is given no folder and works on the one set
        // here.
        Profile::setFolder(dir.path());
        // The name has the shape that the XXXXXX template produces, but a plain QFile writes it,
        // so no CookieFile holds it.
        const QString left = dir.filePath(u"play-cookies-k1ll3d.txt"_s);
        QFile f(left);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(header + "127.0.0.1\tFALSE\t/\tFALSE\t0\tVLSESS\tabc\n");
        f.close();
        // Has to be alive during the removal: its copy lies in the same folder under the same kind
        // of name, and only being held sets it apart from the one left behind.
        const CookieFile playing({cookie("127.0.0.1")}, QUrl(u"http://127.0.0.1:8321/a.mp4"_s),
                                 dir.filePath(u"play-cookies-XXXXXX.txt"_s));
        Profile::removeStale(Profile::cookieCopies);
        QVERIFY(!QFile::exists(left));
        QVERIFY(QFile::exists(playing.path()));
    }
};

QTEST_GUILESS_MAIN(CookieFileTest)
#include "CookieFileTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "CookieJar.h"
#include "Files.h"
#include "Profile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the cookie store through its public calls and then looks at what reached the disk. A
// typical test opens a jar on a file in its own temporary folder, sets or deletes cookies, lets
// the jar go out of scope or flushes it, and opens a second jar on the same path to see what was
// kept. Other tests write the file by hand first, to show how loading treats damaged, expired or
// surplus lines. File modes are checked too, since the file holds session cookies.
const QUrl site(u"https://www.example.fr/"_s);

// The sign of daysLeft picks the kind of cookie: 30 expires in a month, 0 leaves the date unset
// and so makes a session cookie, and -1 is already expired, which is how a server asks for a
// deletion.
QNetworkCookie cookie(const char *name, const char *value, int daysLeft)
{
    QNetworkCookie c(name, value);
    c.setDomain(u"www.example.fr"_s);
    c.setPath(u"/"_s);
    if (daysLeft != 0)
        c.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(daysLeft));
    return c;
}

// Sorted, so that comparisons do not depend on the order in which the jar hands its cookies out.
// Expected lists must therefore be in sorted order too, with capitals first: VLSESS before theme.
QStringList names(const QList<QNetworkCookie> &cookies)
{
    QStringList out;
    for (const QNetworkCookie &c : cookies)
        out.append(QString::fromUtf8(c.name()));
    out.sort();
    return out;
}

} // namespace

class CookieJarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsPersistentCookiesAcrossRestart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        {
            // The jar is not flushed here, so the file checked below has to be written by the time
            // this scope ends.
            CookieJar jar(file);
            jar.setCookiesFromUrl({cookie("VLSESS", "abc", 30), cookie("pref", "x;y", 0), cookie("theme", "dark", 1)},
                                  site);
        }
        struct stat st
        {
        };
        // The mode is read before a second jar opens the file. Opening tightens a loose mode to
        // 0600, so a later check could pass even if the file had been written readable by others.
        QCOMPARE(stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u); // nobody else reads the session
        CookieJar again(file);
        QCOMPARE(names(again.all()), (QStringList{u"VLSESS"_s, u"theme"_s})); // session cookie not kept
        QCOMPARE(again.cookiesForUrl(site).size(), 2);
    }

    void deletionsReachTheFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        {
            CookieJar jar(file);
            jar.setCookiesFromUrl({cookie("a", "1", 5), cookie("b", "2", 5)}, site);
            // Puts both cookies on disk first. The two deletions then have to take them out of an
            // existing file, not just out of memory, although each write merges with what the file
            // holds.
            jar.flush();
            for (const QNetworkCookie &c : jar.all()) {
                if (c.name() == "a")
                    QVERIFY(jar.deleteCookie(c));
            }
            jar.setCookiesFromUrl({cookie("b", "", -1)}, site); // expired: the server deletes it
        }
        QCOMPARE(names(CookieJar(file).all()), QStringList());
    }

    void unreadableFileStartsEmptyAndStaysUntilAChange_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not ours") << QByteArray("garbage\x00\xff");
        QTest::newRow("only a damaged line") << QByteArray("# Velmora cookies 1\n;;;\n");
        // The line parses, but it has no expiry date. A session cookie ends with the run that
        // received it, so one found in the file is not loaded.
        QTest::newRow("session cookie line") << QByteArray("# Velmora cookies 1\nx=1; domain=www.example.fr; path=/\n");
    }
    void unreadableFileStartsEmptyAndStaysUntilAChange()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        {
            CookieJar jar(file);
            QVERIFY(jar.all().isEmpty());
            jar.flush();
        }
        // Loading nothing and flushing without a change must leave the bytes as they were; only
        // the cookie set below gives the jar a reason to replace them.
        QCOMPARE(contents(file), bytes);
        {
            CookieJar jar(file);
            jar.setCookiesFromUrl({cookie("VLSESS", "new", 30)}, site);
        }
        QCOMPARE(names(CookieJar(file).all()), QStringList{u"VLSESS"_s});
    }

    // Several processes on one profile: each write merges with what the file holds now, so the
    // older store of a slow process never replaces a fresher cookie written meanwhile.
    void storesSharingAFileLoseNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        {
            CookieJar first(file);
            first.setCookiesFromUrl({cookie("VLSESS", "old", 30)}, site);
        }
        // Both jars load VLSESS=old here. From then on each has its own copy in memory, as two
        // processes would, and they meet only through the file.
        CookieJar slow(file), other(file);
        other.setCookiesFromUrl({cookie("VLSESS", "fresh", 30)}, site);
        other.flush();
        slow.setCookiesFromUrl({cookie("theme", "dark", 30)}, site);
        // At this point slow still remembers "old" while the file says "fresh". The write must add
        // theme and keep "fresh", which leaves two cookies: VLSESS is one cookie with a newer
        // value, not a second entry.
        slow.flush();
        QCOMPARE(CookieJar(file).cookiesForUrl(site).size(), 2);
        QCOMPARE(CookieJar(file).all().size(), 2);
        const auto value = [](const CookieJar &jar, const char *name) {
            for (const QNetworkCookie &c : jar.all()) {
                if (c.name() == name)
                    return c.value();
            }
            return QByteArray();
        };
        QCOMPARE(value(CookieJar(file), "VLSESS"), "fresh");
        QCOMPARE(value(slow, "VLSESS"), "fresh"); // the writer took the newer one in too

        // A sign-out newer than the cookie removes it; an older store's write does not bring it back.
        for (const QNetworkCookie &c : slow.all())
            slow.deleteCookie(c);
        slow.flush();
        // The jar called other set VLSESS itself and was not told of the sign-out. Its next write
        // must therefore learn from the file that the cookie is gone; lang alone may remain.
        other.setCookiesFromUrl({cookie("lang", "fr", 30)}, site);
        other.flush();
        QCOMPARE(names(CookieJar(file).all()), QStringList{u"lang"_s});
    }

    void aDamagedLineIsSkipped()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The broken line sits between two good ones, so the test fails both if loading stops at
        // the damage and if it drops what came before.
        f.write("# Velmora cookies 1\n" + cookie("a", "1", 1).toRawForm() + "\n;;;\n" + cookie("b", "2", 1).toRawForm()
                + "\n");
        f.close();
        QCOMPARE(names(CookieJar(file).all()), (QStringList{u"a"_s, u"b"_s}));
    }

    // What browsers refuse from an answer is refused here too.
    void refusesWhatBrowsersRefuse_data()
    {
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("kept");
        // The limit counts name and value together, without the equals sign: 1 + 4095 = 4096 bytes
        // is kept, and the next row, 1 + 4096 = 4097, is refused.
        QTest::newRow("4 KB") << "a=" + QByteArray(4095, 'x') << u"https://www.example.fr/"_s << true;
        QTest::newRow("over 4 KB") << "a=" + QByteArray(4096, 'x') << u"https://www.example.fr/"_s << false;
        QTest::newRow("control character") << QByteArray("a=x\x01y") << u"https://www.example.fr/"_s << false;
        QTest::newRow("parent domain of a name")
            << QByteArray("a=1; Domain=example.fr") << u"https://www.example.fr/"_s << true;
        QTest::newRow("IP address suffix") << QByteArray("a=1; Domain=0.0.1") << u"http://127.0.0.1:8/"_s << false;
        QTest::newRow("the IP address itself")
            << QByteArray("a=1; Domain=127.0.0.1") << u"http://127.0.0.1:8/"_s << true;
    }
    void refusesWhatBrowsersRefuse()
    {
        QFETCH(QByteArray, setCookie);
        QFETCH(QString, url);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        CookieJar jar(dir.filePath(u"cookies.txt"_s));
        jar.setCookiesFromUrl(QNetworkCookie::parseCookies(setCookie), QUrl(url));
        QCOMPARE(jar.all().size(), int(kept));
        QNetworkCookie bad("a", "x\ny");
        // Inserting directly does not pass through setCookiesFromUrl, so the check has to hold
        // here as well. The file keeps one cookie a line, and a line break in a value would split
        // its record.
        QVERIFY(!jar.insertCookie(bad));
    }

    void anExistingFolderKeepsItsModeAndTheFileIsTightened()
    {
        QTemporaryDir dir;
        // These flags add up to 0705: all rights for the owner, none for the group, reading and
        // entering for others. That is what brings the warning and what must still be there at the
        // end.
        const QFile::Permissions shared =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), shared));
        Profile::setFolder(dir.path());
        // The order matters: the first Profile::file call must give this warning, or QtTest fails
        // the test for a message that did not come. From failOnWarning on, the same text is a
        // failure, so the second call has to be silent.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"profile folder .* can be read by other users"_s));
        const QString file = Profile::file(u"cookies.txt"_s);
        QTest::failOnWarning(QRegularExpression(u"can be read by other users"_s)); // once a run
        Profile::file(u"resume.ini"_s);
        QCOMPARE(modeOf(dir.path()), 0705u); // not ours to change: it may be a shared folder
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# Velmora cookies 1\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
        CookieJar jar(file);
        // The file was left at 0644 just above. Nothing has been set or flushed since, so it is
        // the opening of the jar that brings it to 0600.
        QCOMPARE(modeOf(file), 0600u);
    }

    void missingFoldersAreMadeOwnerOnly()
    {
        QTemporaryDir dir;
        // Neither a nor a/b exists yet. Both levels must come out as 0700, not only the last one.
        Profile::setFolder(dir.filePath(u"a/b"_s));
        const QString file = Profile::file(u"cookies.txt"_s);
        QCOMPARE(modeOf(dir.filePath(u"a"_s)), 0700u);
        QCOMPARE(modeOf(dir.filePath(u"a/b"_s)), 0700u);
        QCOMPARE(file, dir.filePath(u"a/b/cookies.txt"_s));
    }

    // The name is replaced; the file a link points to is neither changed nor made owner-only.
    void aLinkInThePlaceOfTheFileIsReplacedNotFollowed()
    {
        QTemporaryDir dir;
        const QString other = dir.filePath(u"other.txt"_s);
        const QString file = dir.filePath(u"cookies.txt"_s);
        QVERIFY(plantLink(other, "not a cookie file\n", file));
        {
            CookieJar jar(file);
            jar.setCookiesFromUrl({cookie("VLSESS", "abc", 30)}, site);
        }
        QCOMPARE(contents(other), "not a cookie file\n");
        // Opening a jar on a plain file sets it to 0600, so a mode still at 0644 shows that the
        // link was not followed for the permissions either.
        QCOMPARE(modeOf(other), 0644u);
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(modeOf(file), 0600u);
        QCOMPARE(names(CookieJar(file).all()), QStringList{u"VLSESS"_s});
    }

    // One cookie an answer, none sent: the store keeps the newest, as browsers do.
    void theOldestCookiesMakeRoom_data()
    {
        QTest::addColumn<int>("domains");
        QTest::addColumn<int>("perDomain");
        QTest::addColumn<int>("valueSize");
        QTest::addColumn<int>("keptPerDomain");
        QTest::addColumn<int>("keptInAll");
        // Each row meets a different bound. 4000 small cookies hit the count for one domain, 180.
        // 100 cookies of about 1000 bytes stop at 16, far below that count, so their size decides.
        // 70 hosts with 50 each make 3500, of which the whole store keeps 3000; hosts under
        // example.fr are counted apart, or 180 would remain.
        QTest::newRow("many in one domain") << 1 << 4000 << 10 << 180 << 180;
        QTest::newRow("large ones in one domain") << 1 << 100 << 1000 << 16 << 16;
        QTest::newRow("many domains") << 70 << 50 << 4 << 50 << 3000;
    }
    void theOldestCookiesMakeRoom()
    {
        QFETCH(int, domains);
        QFETCH(int, perDomain);
        QFETCH(int, valueSize);
        QFETCH(int, keptPerDomain);
        QFETCH(int, keptInAll);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        {
            CookieJar jar(file);
            for (int d = 0; d < domains; ++d) {
                const QUrl url(u"https://d%1.example.fr/"_s.arg(d));
                for (int i = 0; i < perDomain; ++i) {
                    // No domain is set, so the cookie belongs to the host of the URL that
                    // answered. The numbered names keep the cookies distinct; equal names would
                    // replace one another.
                    QNetworkCookie c(QByteArray("c") + QByteArray::number(i), QByteArray(valueSize, 'v'));
                    c.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
                    jar.setCookiesFromUrl({c}, url);
                }
            }
            QCOMPARE(jar.all().size(), keptInAll);
            const QList<QNetworkCookie> last = jar.cookiesForUrl(QUrl(u"https://d%1.example.fr/"_s.arg(domains - 1)));
            QCOMPARE(last.size(), keptPerDomain);
            QVERIFY(std::any_of(last.cbegin(), last.cend(), [&](const QNetworkCookie &c) {
                return c.name() == "c" + QByteArray::number(perDomain - 1); // the newest stays
            }));
        }
        QCOMPARE(CookieJar(file).all().size(), keptInAll);
    }

    // A site's pages set cookies by the hundred (analytics, tests of variants), some for one part of
    // the site only; the session, sent by every request, stays whatever came after it, in the store
    // and in its file.
    void theSessionEveryRequestSendsStays_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("sent with the session") << u"/"_s;
        QTest::newRow("sent elsewhere") << u"/stats/"_s;
    }
    void theSessionEveryRequestSendsStays()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        {
            CookieJar jar(file);
            jar.setCookiesFromUrl({cookie("VLSESS", "abc", 30)}, site);
            // Counts as a request that sends the session. VLSESS is the oldest cookie in the jar,
            // so by age alone it would be the first to go.
            jar.cookiesForUrl(site);
            for (int answer = 0; answer < 10; ++answer) {
                QList<QNetworkCookie> set;
                for (int i = 0; i < 30; ++i) {
                    QNetworkCookie c = cookie("c", "variant", 30);
                    // Ten answers of 30 give ab0 to ab299. With the session that is 301 cookies
                    // for one domain, against the 180 that may stay.
                    c.setName("ab" + QByteArray::number(answer * 30 + i));
                    c.setPath(path);
                    set.append(c);
                }
                jar.setCookiesFromUrl(set, site.resolved(QUrl(path)));
                // With the path / the variants are sent along with the session, so being sent does
                // not set it apart from them. With /stats/ this request carries the session but
                // none of the variants.
                jar.cookiesForUrl(site); // the next request
            }
            QCOMPARE(jar.all().size(), 180);
            QVERIFY(names(jar.cookiesForUrl(site)).contains(u"VLSESS"_s));
        }
        QVERIFY(names(CookieJar(file).all()).contains(u"VLSESS"_s));
    }

    void aFileBeyondTheBoundsLoadsItsNewest()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        QByteArray text = "# Velmora cookies 2\n";
        for (int i = 0; i < 4000; ++i) {
            QNetworkCookie c = cookie("c", "1", 1);
            c.setName("c" + QByteArray::number(i));
            // 4000 cookies over 100 hosts are 40 for each, well below the bound for one domain, so
            // only the total of 3000 can drop any. The leading number and the place in the file
            // both rise with i, which makes c0 to c999 the oldest thousand; c999 is the last that
            // has to go.
            c.setDomain(u"d%1.example.fr"_s.arg(i % 100));
            text += QByteArray::number(1000 + i) + ' ' + c.toRawForm() + '\n';
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        const QList<QNetworkCookie> kept = CookieJar(file).all();
        QCOMPARE(kept.size(), 3000);
        QVERIFY(std::none_of(kept.cbegin(), kept.cend(), [](const QNetworkCookie &c) { return c.name() == "c999"; }));
    }

    void expiredCookiesAreDroppedOnLoad()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_s);
        QNetworkCookie old = cookie("old", "1", 1);
        // Ten seconds in the past is expired already when the file is read, while the cookie
        // beside it has a day left and must survive.
        old.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-10));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# Velmora cookies 1\n" + old.toRawForm() + "\n" + cookie("new", "2", 1).toRawForm() + "\n");
        f.close();
        QCOMPARE(names(CookieJar(file).all()), QStringList{u"new"_s});
    }
};

// The guiless main gives the tests a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(CookieJarTest)
#include "CookieJarTest.moc"

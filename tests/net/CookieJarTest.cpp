#include "CookieJar.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QUrl site(u"https://www.example.fr/"_qs);

QNetworkCookie cookie(const char *name, const char *value, int daysLeft)
{
    QNetworkCookie c(name, value);
    c.setDomain(u"www.example.fr"_qs);
    c.setPath(u"/"_qs);
    if (daysLeft != 0)
        c.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(daysLeft));
    return c;
}

QStringList names(const QList<QNetworkCookie> &cookies)
{
    QStringList out;
    for (const QNetworkCookie &c : cookies)
        out.append(QString::fromUtf8(c.name()));
    out.sort();
    return out;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class CookieJarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsPersistentCookiesAcrossRestart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_qs);
        {
            CookieJar jar(file);
            jar.setCookiesFromUrl({cookie("VLSESS", "abc", 30), cookie("pref", "x;y", 0),
                                   cookie("theme", "dark", 1)},
                                  site);
        }
        struct stat st{};
        QCOMPARE(stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u); // nobody else reads the session
        CookieJar again(file);
        QCOMPARE(names(again.all()), (QStringList{u"VLSESS"_qs, u"theme"_qs})); // session cookie not kept
        QCOMPARE(again.cookiesForUrl(site).size(), 2);
    }

    void deletionsReachTheFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_qs);
        {
            CookieJar jar(file);
            jar.setCookiesFromUrl({cookie("a", "1", 5), cookie("b", "2", 5)}, site);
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
        QTest::newRow("damaged line") << QByteArray("# Velmora cookies 1\n;;;\n");
        QTest::newRow("session cookie line") << QByteArray("# Velmora cookies 1\nx=1; domain=www.example.fr; path=/\n");
    }
    void unreadableFileStartsEmptyAndStaysUntilAChange()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_qs);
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
        QCOMPARE(contents(file), bytes);
        {
            CookieJar jar(file);
            jar.setCookiesFromUrl({cookie("VLSESS", "new", 30)}, site);
        }
        QCOMPARE(names(CookieJar(file).all()), QStringList{u"VLSESS"_qs});
    }

    void expiredCookiesAreDroppedOnLoad()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cookies.txt"_qs);
        QNetworkCookie old = cookie("old", "1", 1);
        old.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-10));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# Velmora cookies 1\n" + old.toRawForm() + "\n" + cookie("new", "2", 1).toRawForm() + "\n");
        f.close();
        QCOMPARE(names(CookieJar(file).all()), QStringList{u"new"_qs});
    }
};

QTEST_GUILESS_MAIN(CookieJarTest)
#include "CookieJarTest.moc"

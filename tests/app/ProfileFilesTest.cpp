// SPDX-License-Identifier: GPL-3.0-or-later
// The profile's settings files (the window's place, the player's sound, what the member has seen):
// each save replaces the file whole, in its usual format.

#include "CookieJar.h"
#include "Files.h"
#include "NowPlaying.h"
#include "Profile.h"
#include "ResumeStore.h"
#include "UnreadMemory.h"
#include "Video.h"
#include "WindowMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::function<void()>)
Q_DECLARE_METATYPE(std::function<bool()>)

namespace {
const QRect place(40, 30, 700, 500);

double volumeOnTheNextVideo()
{
    Video video(Video::Output::Null);
    NowPlaying entry;
    entry.setVideo(&video);
    return video.volume();
}

const QUrl site(u"https://www.example.fr/"_s);

// Each file the program reads in the profile: what saves it, whether what was saved reads back, the
// most bytes it reads of it, and whether it is a settings file.
struct ProfileFile
{
    QString name;
    std::function<void()> save;
    std::function<bool()> readsBack;
    qint64 bound;
    bool settings;
};

QList<ProfileFile> profileFiles()
{
    return {
        {u"window.ini"_s,
         [] {
             QWindow window;
             window.setGeometry(place);
             WindowMemory(Profile::file(u"window.ini"_s)).save(&window);
         },
         [] { return WindowMemory(Profile::file(u"window.ini"_s)).place({QRect(0, 0, 1920, 1080)}) == place; },
         WindowMemory::maxBytes, true},
        {u"player.ini"_s,
         [] {
             Video video(Video::Output::Null);
             NowPlaying entry;
             entry.setVideo(&video);
             video.setVolume(35);
         },
         [] { return volumeOnTheNextVideo() == 35; }, NowPlaying::maxSoundBytes, true},
        {u"unread.ini"_s, [] { UnreadMemory::setDesktopAlerts(false); }, [] { return !UnreadMemory::desktopAlerts(); },
         UnreadMemory::maxBytes, true},
        {u"cookies.txt"_s,
         [] {
             QNetworkCookie c("VLSESS", "abc");
             c.setDomain(site.host());
             c.setPath(u"/"_s);
             c.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
             CookieJar(Profile::file(u"cookies.txt"_s)).setCookiesFromUrl({c}, site);
         },
         [] { return CookieJar(Profile::file(u"cookies.txt"_s)).all().size() == 1; }, CookieJar::maxFileBytes, false},
        {u"resume.ini"_s, [] { ResumeStore::save(u"v1"_s, 12); }, [] { return ResumeStore::position(u"v1"_s) == 12; },
         ResumeStore::maxBytes, false},
    };
}

enum class Kind { LinkToZero, Fifo, PastItsBound };

// Puts `kind` in the place of `file`, made from what the program saved there.
bool plant(Kind kind, const QString &file, qint64 bound)
{
    switch (kind) {
    case Kind::LinkToZero:
        return QFile::remove(file) && QFile::link(u"/dev/zero"_s, file);
    case Kind::Fifo:
        return QFile::remove(file) && ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
    case Kind::PastItsBound: {
        QFile f(file);
        // Comment lines after what the program wrote, to one byte past the bound.
        const qint64 pad = bound + 1 - f.size() - 2;
        return pad > 0 && f.open(QIODevice::Append) && f.write("\n#" + QByteArray(pad, '#')) == pad + 2;
    }
    }
    return false;
}
} // namespace
Q_DECLARE_METATYPE(Kind)

class ProfileFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each file, what saves it, and whether what was saved reads back.
    void files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::function<void()>>("save");
        QTest::addColumn<std::function<bool()>>("readsBack");
        for (const ProfileFile &f : profileFiles()) {
            if (f.settings)
                QTest::newRow(qPrintable(f.name)) << f.name << f.save << f.readsBack;
        }
    }

    // A link to a device, a FIFO or a file past its bound in the place of a profile file reads as
    // no file, without waiting and without reading past the bound; one past its bound is set aside
    // whole. The next save puts a file of the program's own in its place.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::function<void()>>("save");
        QTest::addColumn<std::function<bool()>>("readsBack");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<Kind>("kind");
        const QList<std::pair<const char *, Kind>> kinds{
            {"a link to /dev/zero", Kind::LinkToZero}, {"a FIFO", Kind::Fifo}, {"past its bound", Kind::PastItsBound}};
        for (const ProfileFile &f : profileFiles()) {
            for (const auto &[what, kind] : kinds)
                QTest::addRow("%s, %s", qPrintable(f.name), what) << f.name << f.save << f.readsBack << f.bound << kind;
        }
    }
    void hostileFiles()
    {
        QFETCH(QString, name);
        QFETCH(std::function<void()>, save);
        QFETCH(std::function<bool()>, readsBack);
        QFETCH(qint64, bound);
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        Profile::setFolder(dir.path());
        const QString file = Profile::file(name);
        save();
        QVERIFY(readsBack());
        QVERIFY(plant(kind, file, bound));
        const qint64 size = QFileInfo(file).size();
        // Said once, however often it is read.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"profile file .*(not read|set aside)"_s));
        QTest::failOnWarning(QRegularExpression(u"profile file"_s));
        QVERIFY(!readsBack());
        QVERIFY(!readsBack());
        if (kind == Kind::PastItsBound) {
            QVERIFY(!QFileInfo::exists(file));
            QCOMPARE(QFileInfo(file + u".too-large"_s).size(), size);
        } else {
            QVERIFY(QFileInfo(file).isSymLink() || !QFileInfo(file).isFile());
        }
        save();
        QVERIFY(readsBack());
        QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
    }

    // A link planted at the name is replaced by a file of the program's own, owner-only; the file it
    // pointed to is neither changed nor made owner-only.
    void aLinkAtTheNameIsReplaced_data() { files_data(); }
    void aLinkAtTheNameIsReplaced()
    {
        QFETCH(QString, name);
        QFETCH(std::function<void()>, save);
        QFETCH(std::function<bool()>, readsBack);
        QTemporaryDir dir;
        Profile::setFolder(dir.path());
        const QString other = dir.filePath(u"other.txt"_s);
        const QString file = Profile::file(name);
        QVERIFY(plantLink(other, "not settings\n", file));
        save();
        QCOMPARE(contents(other), "not settings\n");
        QCOMPARE(modeOf(other), 0644u);
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(modeOf(file), 0600u);
        QVERIFY(readsBack());
    }

    // A file written by QSettings (as earlier versions did) still reads, and a save keeps the keys it
    // does not change, in the same format.
    void earlierFilesStillRead_data() { files_data(); }
    void earlierFilesStillRead()
    {
        QFETCH(QString, name);
        QFETCH(std::function<void()>, save);
        QFETCH(std::function<bool()>, readsBack);
        QTemporaryDir dir;
        Profile::setFolder(dir.path());
        const QString file = Profile::file(name);
        QSettings(file, QSettings::IniFormat).setValue(u"kept/élan"_s, QStringList{u"a, b"_s, u"ç"_s});
        save();
        QVERIFY(readsBack());
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(u"kept/élan"_s).toStringList(),
                 (QStringList{u"a, b"_s, u"ç"_s}));
    }
};

QTEST_MAIN(ProfileFilesTest)
#include "ProfileFilesTest.moc"

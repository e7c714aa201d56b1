// SPDX-License-Identifier: GPL-3.0-or-later
// The profile's settings files (the window's place, the player's sound, what the member has seen):
// each save replaces the file whole, in its usual format.

#include "Files.h"
#include "NowPlaying.h"
#include "Profile.h"
#include "UnreadMemory.h"
#include "Video.h"
#include "WindowMemory.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>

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
} // namespace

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
        QTest::newRow("window.ini") << u"window.ini"_s << std::function<void()>([] {
            QWindow window;
            window.setGeometry(place);
            WindowMemory(Profile::file(u"window.ini"_s)).save(&window);
        }) << std::function<bool()>([] {
            return WindowMemory(Profile::file(u"window.ini"_s)).place({QRect(0, 0, 1920, 1080)}) == place;
        });
        QTest::newRow("player.ini") << u"player.ini"_s << std::function<void()>([] {
            Video video(Video::Output::Null);
            NowPlaying entry;
            entry.setVideo(&video);
            video.setVolume(35);
        }) << std::function<bool()>([] { return volumeOnTheNextVideo() == 35; });
        QTest::newRow("unread.ini") << u"unread.ini"_s
                                    << std::function<void()>([] { UnreadMemory::setDesktopAlerts(false); })
                                    << std::function<bool()>([] { return !UnreadMemory::desktopAlerts(); });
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

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One viewing against the development service's replays, with the real player (no picture, no
// sound) and the program's clock stepped by hand.

#include "Clock.h"
#include "Profile.h"
#include "ReplayModel.h"
#include "ResumeStore.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>

using namespace Qt::StringLiterals;

namespace ReplayTesting {
inline const QString accessPath = u"/sys/replay_access.php"_s;
inline const QString openPath = u"/sys/vod_open.php"_s;
// Demo items (see the development service's Replays): a ready one of 150 s, one that is not free
// yet, a gone one, one in preparation, a short one of 20 s; and the member's ready recording.
inline const QString ready = u"02026120"_s;
inline const QString notFreeYet = u"02026121"_s;
inline const QString gone = u"02026122"_s;
inline const QString preparing = u"02026123"_s;
inline const QString shortOne = u"02026124"_s;
inline const QString recording = u"rec-j1"_s;
inline const QString shortMedia = u"/media/vod/replay20.mp4"_s; // the short one's file

// The first half of the short one's file as a whole answer: it plays a while, then ends early.
inline Scripted halfFile()
{
    QFile f(QStringLiteral(VELMORA_MEDIA_DIR "/vod/replay20.mp4"));
    const QByteArray mp4 = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return Scripted::with(Reply::bytes(mp4.left(mp4.size() / 2), "video/mp4"));
}

inline void advance(qint64 ms)
{
    Clock::instance().advance(ms);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace ReplayTesting

class ReplayFixture : public ServiceFixture
{
protected:
    // Sets the service's replay state (see the development service's Replays).
    void steer(const QByteArray &json) { control(u"/_dev/replays"_s, json); }
    // A started viewing once it has left the opening phase.
    std::unique_ptr<ReplayModel> started(const QString &vid, bool isRecording = false)
    {
        auto m = std::make_unique<ReplayModel>(vid, isRecording);
        m->start();
        if (!QTest::qWaitFor([&m] { return m->phase() != ReplayModel::Phase::Opening; }, 5000))
            return nullptr;
        return m;
    }
    void mustPlay(ReplayModel &m)
    {
        QCOMPARE(m.phase(), ReplayModel::Phase::Play);
        QTRY_VERIFY_WITH_TIMEOUT(m.video()->position() > 0, 10000);
    }
    // The service once for the test case, a fresh profile with no positions for each test.
    void prepare()
    {
        qputenv("VELMORA_VIDEO", "null");
        startService(Time::Manual);
    }
    void fresh()
    {
        freshStart();
        QFile::remove(ResumeStore::file());
    }
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFixture.h"
#include "Video.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int playMs = 20'000;

// What the process writes on its standard error while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QByteArray restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// The names of this process's threads.
QStringList threadNames()
{
    QStringList names;
    for (const QString &task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/"_s + task + u"/comm"_s);
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}
} // namespace

// libmpv's and FFmpeg's messages stay off the terminal, however many players came and went before.
class QuietPlayerTest : public ServiceFixture
{
    Q_OBJECT
    bool playTicks(Video &video, const QString &path, int ticks)
    {
        QSignalSpy spy(&video, &Video::tick);
        video.play(t->origin() + path, t->origin() + u"/live.php", 0); // the live page's, which media demands
        return QTest::qWaitFor([&spy, ticks] { return spy.size() >= ticks; }, playMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        startService();
        t->signIn();
    }

    void noLinePerSegment()
    {
        StderrCapture capture;
        auto first = std::make_unique<Video>(Video::Output::Null);
        QVERIFY(playTicks(*first, u"/media/vod/replay20.mp4"_s, 1));
        Video live(Video::Output::Null);
        QVERIFY(playTicks(live, u"/media/vod/replay20.mp4"_s, 1)); // made and started
        // The first player made ends while the other plays on (an ad break before the live stream).
        first.reset();
        QVERIFY(playTicks(live, u"/live/480/index.m3u8?n=demo"_s, 8)); // several segments
        const QByteArray written = capture.restore();
        QVERIFY2(!written.contains("Opening '"), written.left(2000).constData());
        QVERIFY2(!written.contains("[hls"), written.left(2000).constData());
    }

    // Neither the players nor the one that keeps FFmpeg quiet start libmpv's built-in scripts: each
    // would run a Lua thread for nothing, beside the window's start.
    void noScriptThread()
    {
        Video video(Video::Output::Null);
        QVERIFY(playTicks(video, u"/media/vod/replay20.mp4"_s, 1));
        const QStringList names = threadNames();
        QVERIFY2(names.filter(u"lua"_s).isEmpty(), qPrintable(names.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(QuietPlayerTest)
#include "QuietPlayerTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "MediaPanel.h"
#include "NowPlaying.h"
#include "ScreenSaverHold.h"
#include "ServiceFixture.h"
#include "Video.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString liveStream = u"/live/480/index.m3u8?n=demo"_s;
const QString replay = u"/media/vod/replay20.mp4"_s;
const QString path = u"/org/mpris/MediaPlayer2"_s;
const QString playerInterface = u"org.mpris.MediaPlayer2.Player"_s;
constexpr int playMs = 20'000;

// The desktop's side of the screen saver, on a connection of its own to the test's private bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QList<uint> held; // the cookies handed out and not yet given back
    uint next = 1;

public Q_SLOTS:
    uint Inhibit(const QString &, const QString &)
    {
        held.append(next);
        return next++;
    }
    void UnInhibit(uint cookie) { held.removeAll(cookie); }
};

// A page's video and the entry that shows it to the desktop.
struct Shown
{
    enum Kind { Replay, Live };
    Video video{Video::Output::Null};
    NowPlaying entry;

    explicit Shown(Kind kind = Replay, const QString &title = {})
    {
        entry.setVideo(&video);
        if (!title.isEmpty())
            entry.setTitle(title);
        if (kind == Live)
            entry.setLive(true);
    }
};

} // namespace

class MediaPanelTest : public ServiceFixture
{
    Q_OBJECT
    QDBusConnection probe{u"unset"_s};

    // One call from the outside, as a media panel would make it, and its answer.
    QDBusMessage ask(const QString &interface, const QString &method, const QVariantList &arguments = {},
                     const QString &service = u"org.mpris.MediaPlayer2.velmora"_s)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        const QDBusPendingCall pending = probe.asyncCall(call, 5'000);
        if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 10'000))
            return {};
        return pending.reply();
    }

    QVariantMap properties(const QString &interface)
    {
        const QDBusMessage reply = ask(u"org.freedesktop.DBus.Properties"_s, u"GetAll"_s, {interface});
        return reply.type() == QDBusMessage::ReplyMessage ? qdbus_cast<QVariantMap>(reply.arguments().value(0))
                                                          : QVariantMap();
    }

    QString status() { return properties(playerInterface).value(u"PlaybackStatus"_s).toString(); }
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(properties(playerInterface).value(u"Metadata"_s)); }

    bool playUntilTick(Video &video, const QString &address)
    {
        QSignalSpy ticks(&video, &Video::tick);
        video.play(t->origin() + address, t->origin() + u"/live.php", 0); // the live page's, which media demands
        return ticks.wait(playMs) || !ticks.isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        startService();
        probe = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"probe"_s);
        QVERIFY(probe.isConnected());
    }

    void init() { freshStart(); }

    // What the panel shows follows the shown video: its title, live or not, its state.
    void panelShowsWhatPlays()
    {
        MediaPanel panel(QDBusConnection::sessionBus(), {});
        QCOMPARE(panel.serviceName(), u"org.mpris.MediaPlayer2.velmora"_s);
        QCOMPARE(status(), u"Stopped"_s);
        QCOMPARE(properties(u"org.mpris.MediaPlayer2"_s).value(u"Identity"_s).toString(), u"Velmora"_s);

        Shown live(Shown::Live, u"Le journal"_s);
        QVERIFY(playUntilTick(live.video, liveStream));
        QTRY_COMPARE(status(), u"Playing"_s);
        QVariantMap player = properties(playerInterface);
        const QVariantMap meta = qdbus_cast<QVariantMap>(player.value(u"Metadata"_s));
        QCOMPARE(meta.value(u"xesam:title"_s).toString(), u"Le journal"_s);
        QCOMPARE(meta.value(u"velmora:live"_s).toBool(), true);
        QVERIFY(!meta.contains(u"mpris:length"_s));
        QCOMPARE(player.value(u"CanSeek"_s).toBool(), false);
        QCOMPARE(player.value(u"CanPause"_s).toBool(), true);

        {
            // A replay shown over it (the later one wins) has a length and can seek.
            Shown onTop(Shown::Replay, u"Le replay"_s);
            QVERIFY(playUntilTick(onTop.video, replay));
            QTRY_VERIFY(properties(playerInterface).value(u"CanSeek"_s).toBool());
            const QVariantMap replayMeta = metadata();
            QCOMPARE(replayMeta.value(u"xesam:title"_s).toString(), u"Le replay"_s);
            QCOMPARE(replayMeta.value(u"velmora:live"_s).toBool(), false);
            QVERIFY(qAbs(replayMeta.value(u"mpris:length"_s).toLongLong() - 20'000'000) < 1'000'000);
        }
        // Gone: the live page's video is the one shown again.
        const QVariantMap back = metadata();
        QCOMPARE(back.value(u"xesam:title"_s).toString(), u"Le journal"_s);
    }

    // The live stream can be sought once the player holds more than a few segments of it: the
    // panel's Seek goes back within that, SetPosition past its end stops at the newest it holds.
    void liveSeeksWithinWhatIsHeld()
    {
        MediaPanel panel(QDBusConnection::sessionBus(), {});
        Shown live(Shown::Live);
        Video &video = live.video;
        QVERIFY(playUntilTick(video, liveStream));
        QVERIFY(video.live());
        QCOMPARE(properties(playerInterface).value(u"CanSeek"_s).toBool(), video.canSeek());
        QTRY_VERIFY_WITH_TIMEOUT(properties(playerInterface).value(u"CanSeek"_s).toBool(), playMs);
        QVERIFY(video.seekEnd() - video.seekStart() > Video::shortestLiveRange);
        const double before = video.behind();
        QCOMPARE(ask(playerInterface, u"Seek"_s, {qlonglong(-5'000'000)}).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(video.behind() >= before + 4, 5'000);
        const QVariant track = metadata().value(u"mpris:trackid"_s);
        QCOMPARE(ask(playerInterface, u"SetPosition"_s, {track, qlonglong(1e12)}).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(video.behind() < before + 2, 5'000);
        QVERIFY(video.position() <= video.seekEnd());
    }

    // A replay's speed is the panel's rate, which the panel can set within the speeds offered (0
    // pauses); the live stream's is 1, whatever is asked.
    void rateFollowsSpeed_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("paused");
        QTest::newRow("replay, a speed offered") << false << 1.5 << 1.5 << false;
        QTest::newRow("replay, between two speeds") << false << 1.3 << 1.25 << false;
        QTest::newRow("replay, the slowest") << false << 0.75 << 0.75 << false;
        QTest::newRow("replay, above the range") << false << 4.0 << 1.0 << false;
        QTest::newRow("replay, below the range") << false << 0.25 << 1.0 << false;
        QTest::newRow("replay, backwards") << false << -1.0 << 1.0 << false;
        QTest::newRow("replay, zero") << false << 0.0 << 1.0 << true;
        QTest::newRow("live, faster") << true << 2.0 << 1.0 << false;
    }

    void rateFollowsSpeed()
    {
        QFETCH(bool, live);
        QFETCH(double, asked);
        QFETCH(double, speed);
        QFETCH(bool, paused);
        QFile::remove(NowPlaying::soundFile());
        MediaPanel panel(QDBusConnection::sessionBus(), {});
        Video video(Video::Output::Null);
        NowPlaying entry;
        entry.setVideo(&video);
        entry.setLive(live);
        QVERIFY(playUntilTick(video, live ? liveStream : replay));
        const QVariantMap before = properties(playerInterface);
        QCOMPARE(before.value(u"Rate"_s).toDouble(), 1.0);
        QCOMPARE(before.value(u"MinimumRate"_s).toDouble(), live ? 1.0 : 0.75);
        QCOMPARE(before.value(u"MaximumRate"_s).toDouble(), live ? 1.0 : 2.0);

        m_latest.clear();
        QVERIFY(probe.connect(QString(), path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
                              SLOT(onPropertiesChanged(QString, QVariantMap, QStringList))));
        const auto stopListening = qScopeGuard([this] {
            probe.disconnect(QString(), path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
                             SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        });
        const QDBusMessage set = ask(u"org.freedesktop.DBus.Properties"_s, u"Set"_s,
                                     {playerInterface, u"Rate"_s, QVariant::fromValue(QDBusVariant(asked))});
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(video.paused(), paused);
        QCOMPARE(video.speed(), speed);
        QCOMPARE(properties(playerInterface).value(u"Rate"_s).toDouble(), speed);
        if (speed != 1.0)
            QTRY_COMPARE(m_latest.value(u"Rate"_s).toDouble(), speed);

        // The member's own change of speed is announced too.
        if (!live) {
            video.setSpeed(2.0);
            QTRY_COMPARE(m_latest.value(u"Rate"_s).toDouble(), 2.0);
            QCOMPARE(properties(playerInterface).value(u"Rate"_s).toDouble(), 2.0);
        }
    }

    // The media keys and the panel's buttons, from each state; every change is announced.
    void methodsDrivePlayback_data()
    {
        QTest::addColumn<bool>("startPaused");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("after");
        QTest::newRow("play-pause while playing") << false << u"PlayPause"_s << u"Paused"_s;
        QTest::newRow("play-pause while paused") << true << u"PlayPause"_s << u"Playing"_s;
        QTest::newRow("pause while playing") << false << u"Pause"_s << u"Paused"_s;
        QTest::newRow("pause while paused") << true << u"Pause"_s << u"Paused"_s;
        QTest::newRow("play while paused") << true << u"Play"_s << u"Playing"_s;
        QTest::newRow("play while playing") << false << u"Play"_s << u"Playing"_s;
        QTest::newRow("stop while playing") << false << u"Stop"_s << u"Paused"_s;
    }

    void methodsDrivePlayback()
    {
        QFETCH(bool, startPaused);
        QFETCH(QString, method);
        QFETCH(QString, after);
        MediaPanel panel(QDBusConnection::sessionBus(), {});
        Shown live(Shown::Live);
        Video &video = live.video;
        QVERIFY(playUntilTick(video, liveStream));
        if (startPaused) {
            video.togglePause();
            QTRY_VERIFY(video.paused());
        }
        QStringList announced;
        QVERIFY(probe.connect(QString(), path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
                              SLOT(onPropertiesChanged(QString, QVariantMap, QStringList))));
        m_announced = &announced;
        QCOMPARE(ask(playerInterface, method).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(video.paused(), after == u"Paused"_s);
        QTRY_COMPARE(status(), after);
        if (startPaused != video.paused())
            QTRY_VERIFY(announced.contains(after));
        probe.disconnect(QString(), path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
                         SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        m_announced = nullptr;
    }

    // The screen saver is held off while the video plays, and let go when it pauses or leaves.
    void screenSaverFollowsPlayback()
    {
        QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"desktop"_s);
        FakeScreenSaver saver;
        QVERIFY(desktop.registerObject(u"/org/freedesktop/ScreenSaver"_s, &saver, QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(u"org.freedesktop.ScreenSaver"_s));

        ScreenSaverHold hold(QDBusConnection::sessionBus());
        Video video(Video::Output::Null);
        auto entry = std::make_unique<NowPlaying>();
        entry->setVideo(&video);
        QVERIFY(playUntilTick(video, liveStream));
        QTRY_COMPARE(saver.held.size(), 1);
        video.togglePause();
        QTRY_VERIFY(saver.held.isEmpty());
        video.togglePause();
        QTRY_COMPARE(saver.held.size(), 1);
        entry.reset(); // the page goes
        QTRY_VERIFY(saver.held.isEmpty());
        QCOMPARE(saver.next, 3u); // held twice, never twice at once

        desktop.unregisterService(u"org.freedesktop.ScreenSaver"_s);
        QDBusConnection::disconnectFromBus(u"desktop"_s);
    }

    // A desktop without the service: nothing is held, the video plays on.
    void absentScreenSaverChangesNothing()
    {
        ScreenSaverHold hold(QDBusConnection::sessionBus());
        Shown shown;
        QVERIFY(playUntilTick(shown.video, replay));
        QTRY_VERIFY(!hold.held());
        QVERIFY(!shown.video.paused());
    }

    // A window on another profile gets a name of its own: both panels answer.
    void secondWindowHasItsOwnName()
    {
        MediaPanel first(QDBusConnection::sessionBus(), {});
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"other"_s);
        int raised = 0;
        {
            MediaPanel second(other, [&raised] { ++raised; });
            QCOMPARE(second.serviceName(),
                     u"org.mpris.MediaPlayer2.velmora.instance"_s
                         + QString::number(QCoreApplication::applicationPid()));
            QCOMPARE(ask(u"org.mpris.MediaPlayer2"_s, u"Raise"_s, {}, second.serviceName()).type(),
                     QDBusMessage::ReplyMessage);
            QCOMPARE(raised, 1);
        }
        QDBusConnection::disconnectFromBus(u"other"_s);
        QCOMPARE(status(), u"Stopped"_s);
    }

    // Volume and mute come back on the next run's video, from the profile.
    void soundRemembered()
    {
        QFile::remove(NowPlaying::soundFile());
        {
            Shown first;
            Video &video = first.video;
            QCOMPARE(video.volume(), 100.0);
            QVERIFY(playUntilTick(video, replay));
            video.setVolume(35);
            video.setMuted(true);
            QTRY_VERIFY(video.muted() && video.volume() == 35);
        }
        Shown second;
        Video &next = second.video;
        QCOMPARE(next.volume(), 35.0);
        QVERIFY(next.muted());
        // The player itself takes them, not only the property.
        QVERIFY(playUntilTick(next, replay));
        QTRY_COMPARE(next.volume(), 35.0);
        QVERIFY(next.muted());
    }

    // A replay's speed comes back on the next replay's video; the live stream keeps its own pace
    // and leaves the replays' speed as it was.
    void speedRemembered()
    {
        QFile::remove(NowPlaying::soundFile());
        {
            Shown first;
            QCOMPARE(first.video.speed(), 1.0);
            first.video.setSpeed(1.5);
        }
        {
            Shown live(Shown::Live);
            QCOMPARE(live.video.speed(), 1.0);
            live.video.setVolume(40);
        }
        Shown third;
        Video &next = third.video;
        QCOMPARE(next.speed(), 1.5);
        QCOMPARE(next.volume(), 40.0);
        // The player itself takes it: media time runs faster than the clock.
        QVERIFY(playUntilTick(next, replay));
        const double from = next.position();
        QElapsedTimer wall;
        wall.start();
        QTRY_VERIFY_WITH_TIMEOUT(next.position() >= from + 3, 10'000);
        QVERIFY2(wall.elapsed() < 2'700, qPrintable(QString::number(wall.elapsed())));
    }

    // A dragged slider's many changes are written once they settle, not each one.
    void soundKeptOnceSettled()
    {
        QFile::remove(NowPlaying::soundFile());
        Shown shown;
        for (int volume = 99; volume >= 60; --volume)
            shown.video.setVolume(volume);
        QVERIFY(!QFile::exists(NowPlaying::soundFile()));
        QTRY_VERIFY(QFile::exists(NowPlaying::soundFile()));
        QCOMPARE(QSettings(NowPlaying::soundFile(), QSettings::IniFormat).value(u"sound/volume"_s).toDouble(), 60.0);
    }

    // A damaged settings file leaves the defaults.
    void damagedSoundFileKeepsDefaults()
    {
        QFile file(NowPlaying::soundFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[sound]\nvolume=loud\nmuted=\xff\n");
        file.close();
        Shown shown;
        QCOMPARE(shown.video.volume(), 100.0);
        QVERIFY(!shown.video.muted());
    }

public Q_SLOTS:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface != playerInterface)
            return;
        if (m_announced && changed.contains(u"PlaybackStatus"_s))
            m_announced->append(changed.value(u"PlaybackStatus"_s).toString());
        m_latest.insert(changed);
    }

private:
    QStringList *m_announced = nullptr;
    QVariantMap m_latest; // the latest announced value of each property
};

QTEST_GUILESS_MAIN(MediaPanelTest)
#include "MediaPanelTest.moc"

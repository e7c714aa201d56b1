// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFixture.h"
#include "Video.h"
#include "VideoSurface.h"

#include <QProcess>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdlib>

#include <dlfcn.h>
#include <link.h>

using namespace Qt::StringLiterals;

Q_IMPORT_QML_PLUGIN(Velmora_NetPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_UiPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_PlayerPlugin)

namespace {

constexpr int drawMs = 20'000;

// The share of the picture's middle (away from the floating controls) that is not black.
double litShare(const QImage &image)
{
    int lit = 0, seen = 0;
    for (int y = image.height() / 5; y < image.height() * 3 / 5; y += 4) {
        for (int x = image.width() / 5; x < image.width() * 4 / 5; x += 4, ++seen) {
            const QRgb p = image.pixel(x, y);
            lit += qRed(p) + qGreen(p) + qBlue(p) > 60;
        }
    }
    return seen ? double(lit) / seen : 0;
}

bool lit(QQuickWindow *window)
{
    return litShare(window->grabWindow()) > 0.5;
}

bool dark(QQuickWindow *window)
{
    return litShare(window->grabWindow()) < 0.05;
}

// Whether two pictures agree block by block (the mean colour of each of 8 × 6 blocks, channel by
// channel): scaling filters differ, a picture upside down, mirrored, shifted or with red and blue
// swapped does not pass.
bool alike(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const int columns = 8, rows = 6;
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < columns; ++bx) {
            qint64 sum[2][3] = {};
            int n = 0;
            for (int y = by * a.height() / rows; y < (by + 1) * a.height() / rows; y += 2) {
                for (int x = bx * a.width() / columns; x < (bx + 1) * a.width() / columns; x += 2, ++n) {
                    const QRgb p[2] = {a.pixel(x, y), b.pixel(x, y)};
                    for (int i = 0; i < 2; ++i) {
                        sum[i][0] += qRed(p[i]);
                        sum[i][1] += qGreen(p[i]);
                        sum[i][2] += qBlue(p[i]);
                    }
                }
            }
            for (int c = 0; c < 3; ++c) {
                if (n && std::abs(sum[0][c] - sum[1][c]) / n > 16)
                    return false;
            }
        }
    }
    return true;
}

// Mesa unloads its software renderer (and the LLVM it brings) with the last window, long before
// the leak check at exit; their leftovers would then come without a library name that
// tests/lsan.supp can match. Pinning every library loaded while a window draws keeps the names.
void pinLoadedLibraries()
{
    QByteArrayList loaded;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *names) {
            if (*info->dlpi_name)
                static_cast<QByteArrayList *>(names)->append(info->dlpi_name);
            return 0;
        },
        &loaded);
    for (const QByteArray &name : loaded)
        dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Hands one QML file's address over to another.
class Redirect : public QQmlAbstractUrlInterceptor
{
public:
    Redirect(QUrl from, QUrl to) : m_from(std::move(from)), m_to(std::move(to)) { }
    QUrl intercept(const QUrl &url, DataType) override { return url == m_from ? m_to : url; }

private:
    QUrl m_from, m_to;
};

} // namespace

class VideoSurfaceTest : public ServiceFixture
{
    Q_OBJECT
    std::unique_ptr<QQmlEngine> engine;

    // A window filled by a VideoSurface showing `video`.
    std::unique_ptr<QQuickWindow> show(Video &video, bool controls)
    {
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Velmora.Player\n"
                          "Window { width: 480; height: 270; color: \"black\"; visible: true\n"
                          "    VideoSurface { objectName: \"surface\"; anchors.fill: parent } }",
                          QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window) {
            qWarning() << component.errorString();
            return window;
        }
        auto *surface = window->findChild<VideoSurface *>(u"surface"_s);
        surface->setVideo(&video);
        surface->setControls(controls);
        return window;
    }

    static bool shown(QQuickWindow *window, const char *name)
    {
        const QList<QQuickItem *> items = window->findChildren<QQuickItem *>(QString::fromLatin1(name));
        return std::any_of(items.begin(), items.end(), [](QQuickItem *i) { return i->isVisible(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Each way of drawing in a run of its own: VELMORA_RENDER, set by the test's definition.
        VideoSurface::chooseGraphics();
        QQuickWindow::setDefaultAlphaBuffer(true);
        startService();
        t->signIn();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(u"qrc:/"_s);
    }

    void cleanupTestCase() { engine.reset(); }

    void drawsFrames_data()
    {
        QTest::addColumn<bool>("controls");
        QTest::newRow("with controls") << true;
        QTest::newRow("without controls") << false;
    }
    void drawsFrames()
    {
        QFETCH(bool, controls);
        Video video(Video::Output::Quiet);
        std::unique_ptr<QQuickWindow> window = show(video, controls);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(dark(window.get()));
        video.play(t->origin() + u"/media/vod/replay20.mp4", t->origin() + u'/', 0);
        QTRY_VERIFY_WITH_TIMEOUT(lit(window.get()), drawMs);
        pinLoadedLibraries();
        QCOMPARE(shown(window.get(), "playPause"), controls);
        QCOMPARE(shown(window.get(), "seekBar"), controls);
        QCOMPARE(shown(window.get(), "pictureInPicture"), controls);
        QVERIFY(shown(window.get(), "fullScreenToggle"));
    }

    // A still frame shows as ffmpeg decodes it: the right way up, colours in their places, filling
    // the item at its size.
    void drawsTheFrameAsDecoded()
    {
        const QString media = QString::fromUtf8(VELMORA_MEDIA_DIR) + u"/vod/replay20.mp4";
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s,
                     {u"-nostdin"_s, u"-loglevel"_s, u"error"_s, u"-ss"_s, u"7"_s, u"-i"_s, media, u"-frames:v"_s,
                      u"1"_s, u"-vf"_s, u"scale=480:270"_s, u"-f"_s, u"rawvideo"_s, u"-pix_fmt"_s, u"rgb24"_s, u"-"_s});
        QVERIFY(ffmpeg.waitForFinished(drawMs));
        const QByteArray raw = ffmpeg.readAllStandardOutput();
        QCOMPARE(raw.size(), 480 * 270 * 3);
        const QImage expected(reinterpret_cast<const uchar *>(raw.constData()), 480, 270, 480 * 3,
                              QImage::Format_RGB888);

        Video video(Video::Output::Quiet);
        std::unique_ptr<QQuickWindow> window = show(video, false);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        video.play(t->origin() + u"/media/vod/replay20.mp4", t->origin() + u'/', 8);
        QTRY_VERIFY_WITH_TIMEOUT(lit(window.get()), drawMs);
        video.togglePause();
        QTRY_VERIFY(video.paused());
        video.seek(7);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(video.position() - 7) < 0.05, drawMs);
        QTRY_VERIFY_WITH_TIMEOUT(alike(window->grabWindow(), expected), drawMs);

        // Taller than the picture: bars above and below it. Picture and bars are opaque, in a window
        // with an alpha channel too.
        window->resize(480, 360);
        const auto opaque = [&] {
            const QImage image = window->grabWindow();
            for (int y = 0; y < image.height(); y += 8) {
                if (qAlpha(image.pixel(image.width() / 2, y)) != 255)
                    return false;
            }
            return image.height() == 360 && qGray(image.pixel(240, 20)) < 20;
        };
        QTRY_VERIFY_WITH_TIMEOUT(opaque(), drawMs);
    }

    void pictureInPictureMovesThePictureAndBack()
    {
        Video video(Video::Output::Quiet);
        int ends = 0, fails = 0;
        video.onEnd = [&ends] { ++ends; };
        video.onFail = [&fails] { ++fails; };
        std::unique_ptr<QQuickWindow> window = show(video, true);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        video.play(t->origin() + u"/media/ads/ad15_640.mp4", t->origin() + u'/', 9);
        QTRY_VERIFY_WITH_TIMEOUT(lit(window.get()), drawMs);
        pinLoadedLibraries();

        QQuickItem *controls = window->findChild<QQuickItem *>(u"controlBar"_s)->parentItem();
        QMetaObject::invokeMethod(controls, "move", Q_ARG(QVariant, u"pip"_s));
        auto *pip = controls->findChild<QQuickWindow *>(u"outsideWindow"_s);
        QVERIFY(pip);
        QVERIFY(QTest::qWaitForWindowExposed(pip));
        QVERIFY(pip->flags() & Qt::WindowStaysOnTopHint);
        QTRY_VERIFY_WITH_TIMEOUT(lit(pip), drawMs);
        // The page's stage no longer shows the picture but says where it went.
        auto *away = controls->findChild<QQuickItem *>(u"awayNotice"_s);
        QVERIFY(away);
        QTRY_VERIFY(away->isVisible() && away->window() == window.get());
        QCOMPARE(controls->window(), pip);

        QMetaObject::invokeMethod(controls, "move", Q_ARG(QVariant, u"inline"_s));
        QTRY_VERIFY_WITH_TIMEOUT(lit(window.get()), drawMs);
        QTRY_VERIFY(!pip->isVisible());
        QCOMPARE(controls->parentItem()->size(), window->contentItem()->size());

        // Moving the picture between windows is no failure of the item: it plays on to its end.
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, drawMs);
        QCOMPARE(fails, 0);
    }

    // Closing the floating window with its × does what "Revenir" does.
    void closingThePictureInPictureWindowBringsThePictureBack()
    {
        Video video(Video::Output::Quiet);
        int fails = 0;
        video.onFail = [&fails] { ++fails; };
        std::unique_ptr<QQuickWindow> window = show(video, true);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        video.play(t->origin() + u"/media/vod/replay20.mp4", t->origin() + u'/', 0);
        QTRY_VERIFY_WITH_TIMEOUT(lit(window.get()), drawMs);

        QQuickItem *controls = window->findChild<QQuickItem *>(u"controlBar"_s)->parentItem();
        QMetaObject::invokeMethod(controls, "move", Q_ARG(QVariant, u"pip"_s));
        auto *pip = controls->findChild<QQuickWindow *>(u"outsideWindow"_s);
        QVERIFY(QTest::qWaitForWindowExposed(pip));
        QTRY_VERIFY_WITH_TIMEOUT(lit(pip), drawMs);

        pip->close();
        QTRY_VERIFY_WITH_TIMEOUT(lit(window.get()), drawMs);
        QTRY_VERIFY(!pip->isVisible());
        QCOMPARE(controls->property("place").toString(), u"inline"_s);
        const double before = video.position();
        QTRY_VERIFY_WITH_TIMEOUT(video.position() > before + 1, drawMs); // playing, not frozen
        QCOMPARE(fails, 0);
    }

    // In full screen the bar and the pointer leave the picture after a rest without motion; a move
    // of the pointer or a key brings both back, for another rest.
    void fullScreenRestsThenWakes()
    {
        Video video(Video::Output::Quiet);
        std::unique_ptr<QQuickWindow> window = show(video, true);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *bar = window->findChild<QQuickItem *>(u"controlBar"_s);
        QQuickItem *controls = bar->parentItem();
        const QList<QObject *> handlers = controls->findChildren<QObject *>();
        const auto hover = std::find_if(handlers.begin(), handlers.end(),
                                        [](QObject *o) { return o->inherits("QQuickHoverHandler"); });
        QVERIFY(hover != handlers.end());
        const auto pointer = [&hover] { return (*hover)->property("cursorShape").value<Qt::CursorShape>(); };
        const int restMs = 10'000; // the rest is 2.5 s: leeway for a loaded machine

        QMetaObject::invokeMethod(controls, "move", Q_ARG(QVariant, u"full"_s));
        auto *full = controls->findChild<QQuickWindow *>(u"outsideWindow"_s);
        QVERIFY(QTest::qWaitForWindowExposed(full));
        QVERIFY(bar->isVisible());
        QCOMPARE(pointer(), Qt::ArrowCursor);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), restMs);
        QCOMPARE(pointer(), Qt::BlankCursor);

        QTest::mouseMove(full, QPoint(100, 100));
        QTest::mouseMove(full, QPoint(140, 120));
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(pointer(), Qt::ArrowCursor);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), restMs);

        QTest::keyClick(full, Qt::Key_M);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(pointer(), Qt::ArrowCursor);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), restMs);

        // Back in the page, the bar follows the pointer again and the pointer stays.
        QMetaObject::invokeMethod(controls, "move", Q_ARG(QVariant, u"inline"_s));
        QTRY_VERIFY(!full->isVisible());
        QCOMPARE(pointer(), Qt::ArrowCursor);
    }

    // No sound device and no sound server: the item plays on without sound and its end is an end.
    void noSoundOutputIsNoFailure()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse");
        qputenv("PIPEWIRE_REMOTE", "/nonexistent/pipewire");
        Video video(Video::Output::Screen);
        int ends = 0, fails = 0;
        video.onEnd = [&ends] { ++ends; };
        video.onFail = [&fails] { ++fails; };
        std::unique_ptr<QQuickWindow> window = show(video, false);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        video.play(t->origin() + u"/media/ads/ad5_640.mp4", t->origin() + u'/', 0);
        QTRY_VERIFY_WITH_TIMEOUT(ends + fails > 0, drawMs);
        QCOMPARE(fails, 0);
        QCOMPARE(ends, 1);
    }

    // Controls that do not compile (a broken build, a QML file out of step) leave the surface
    // without them, said in the log, rather than ending the program.
    void controlsThatDoNotCompileAreLeftOut()
    {
        QTemporaryFile broken(QDir::tempPath() + u"/XXXXXX.qml"_s);
        QVERIFY(broken.open());
        broken.write("import QtQuick\nItem { nonsense: }\n");
        broken.close();
        Redirect redirect(QUrl(u"qrc:/Velmora/Player/VideoControls.qml"_s), QUrl::fromLocalFile(broken.fileName()));
        QQmlEngine own; // not the shared one: its VideoControls compiled already
        own.addImportPath(u"qrc:/"_s);
        own.addUrlInterceptor(&redirect);
        QQmlComponent component(&own);
        component.setData("import QtQuick\nimport Velmora.Player\nItem { VideoSurface { objectName: \"surface\" } }",
                          QUrl());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^no video controls: .*"_s));
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *surface = made->findChild<VideoSurface *>(u"surface"_s);
        QVERIFY(surface);
        QVERIFY(surface->childItems().isEmpty());
    }
};

QTEST_MAIN(VideoSurfaceTest)
#include "VideoSurfaceTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFixture.h"
#include "Video.h"
#include "VideoSurface.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Sends key presses to a real QML window holding a video surface, a button and a text field, and
// checks what they do to the player's properties. The engine, the window and one playing Video are
// built once and shared by the tests, which Qt Test runs in the order declared. State therefore
// carries over: a test first brings the player to the values it needs, or notes the ones it finds.
// Player changes are awaited by polling, since they need not show as soon as a call returns.
Q_IMPORT_QML_PLUGIN(Velmora_NetPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_UiPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_PlayerPlugin)

using namespace Qt::StringLiterals;

namespace {
constexpr int playMs = 20'000;
}

// The player's keys act on the video shown whatever control has focus: a focused button does not
// take Space, and a text field keeps its letters.
class VideoKeysTest : public ServiceFixture
{
    Q_OBJECT
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<Video> video;

    // Looks up by objectName through the whole object tree and gives null when nothing matches;
    // callers use the result unchecked, so the names must match those in the QML text of
    // initTestCase.
    QQuickItem *item(const QString &name) const { return window->findChild<QQuickItem *>(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Quick takes the graphics API only before the first QQuickWindow is constructed, so
        // this comes ahead of component.create().
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        startService();
        t->signIn();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(u"qrc:/"_s);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Velmora.Player\n"
                          "Window { width: 640; height: 360; visible: true\n"
                          "    VideoSurface { objectName: \"surface\"; anchors.fill: parent; controls: true }\n"
                          "    Button { objectName: \"other\"; property int presses: 0; text: \"Autre\"\n"
                          "        onClicked: presses++ }\n"
                          "    TextField { objectName: \"field\"; y: 60; width: 200 } }",
                          QUrl());
        // create() hands ownership to the caller; a QML error leaves the window null, and the
        // check below then prints the component's errors.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        video = std::make_unique<Video>(Video::Output::Quiet);
        qobject_cast<VideoSurface *>(item(u"surface"_s))->setVideo(video.get());
        window->requestActivate(); // shortcuts act in the window that has the keyboard
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The spy exists before play() so that no tick is missed. wait() only reports a signal
        // that arrives during the wait, hence the second look at the list.
        QSignalSpy ticks(video.get(), &Video::tick);
        video->play(t->origin() + u"/media/vod/replay20.mp4", t->origin() + u'/', 0);
        QVERIFY(ticks.wait(playMs) || !ticks.isEmpty());
    }

    void cleanupTestCase()
    {
        // The window goes first because its surface was given a plain pointer to the video, and
        // the engine goes last because it made the items. Member destruction alone would run in
        // reverse order of declaration and take the video before the window.
        window.reset();
        video.reset();
        engine.reset();
    }

    // Volume moves by 5 and is held within 0 to 100: 98 + 5 gives 100, and 2 - 5 gives 0. Speed
    // moves by 0.25 from 1.0 and stays between 0.75 and 2.
    void keysActOnThePlayer_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        QTest::newRow("space pauses") << int(Qt::Key_Space) << u"paused"_s << QVariant(false) << QVariant(true);
        QTest::newRow("space plays") << int(Qt::Key_Space) << u"paused"_s << QVariant(true) << QVariant(false);
        QTest::newRow("m mutes") << int(Qt::Key_M) << u"muted"_s << QVariant(false) << QVariant(true);
        QTest::newRow("m unmutes") << int(Qt::Key_M) << u"muted"_s << QVariant(true) << QVariant(false);
        QTest::newRow("down lowers") << int(Qt::Key_Down) << u"volume"_s << QVariant(50.0) << QVariant(45.0);
        QTest::newRow("up raises") << int(Qt::Key_Up) << u"volume"_s << QVariant(50.0) << QVariant(55.0);
        QTest::newRow("up stops at the top") << int(Qt::Key_Up) << u"volume"_s << QVariant(98.0) << QVariant(100.0);
        QTest::newRow("down stops at silence") << int(Qt::Key_Down) << u"volume"_s << QVariant(2.0) << QVariant(0.0);
        QTest::newRow("] plays faster") << int(Qt::Key_BracketRight) << u"speed"_s << QVariant(1.0) << QVariant(1.25);
        QTest::newRow("] stops at 2x") << int(Qt::Key_BracketRight) << u"speed"_s << QVariant(2.0) << QVariant(2.0);
        QTest::newRow("[ plays slower") << int(Qt::Key_BracketLeft) << u"speed"_s << QVariant(1.0) << QVariant(0.75);
        QTest::newRow("[ stops at 0.75x") << int(Qt::Key_BracketLeft) << u"speed"_s << QVariant(0.75) << QVariant(0.75);
    }

    // With the focus on a button that was last clicked, as in the window.
    void keysActOnThePlayer()
    {
        QFETCH(int, key);
        QFETCH(QString, property);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        const QByteArray name = property.toLatin1();
        // Pause is reached through a toggle, so it is called only when the state differs;
        // otherwise it would flip a state that was already right.
        if (name == "paused") {
            if (video->paused() != before.toBool())
                video->togglePause();
        } else {
            video->setProperty(name, before);
        }
        // The key acts relative to the current value, so the starting one must have arrived before
        // the key is sent.
        QTRY_COMPARE(video->property(name), before);
        QQuickItem *other = item(u"other"_s);
        other->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key(key));
        QTRY_COMPARE(video->property(name), after);
        // The count is never reset, so zero here also covers the rows that ran before.
        QCOMPARE(other->property("presses").toInt(), 0);
    }

    // Paused, so that the picture stays where the key sent it.
    void seekKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("right: 10 s on") << int(Qt::Key_Right) << 4.0 << 14.0;
        QTest::newRow("left: 10 s back") << int(Qt::Key_Left) << 14.0 << 4.0;
        QTest::newRow("j: 30 s back, from the start at most") << int(Qt::Key_J) << 12.0 << 0.0;
        QTest::newRow("l: 30 s on, to the end at most") << int(Qt::Key_L) << 2.0 << 20.0;
        QTest::newRow("home: the start") << int(Qt::Key_Home) << 12.0 << 0.0;
        QTest::newRow("end: the end") << int(Qt::Key_End) << 3.0 << 20.0;
    }
    void seekKeys()
    {
        QFETCH(int, key);
        QFETCH(double, from);
        QFETCH(double, to);
        // A row that ran to the end leaves nothing to seek in, so the replay is started again.
        if (video->atEnd() || video->duration() <= 0) {
            QSignalSpy ticks(video.get(), &Video::tick);
            video->play(t->origin() + u"/media/vod/replay20.mp4", t->origin() + u'/', 0);
            QVERIFY(ticks.wait(playMs) || !ticks.isEmpty());
        }
        // Seeks to the end depend on the length, which is known only once the media has loaded.
        QTRY_VERIFY(video->duration() > 19);
        if (!video->paused())
            video->togglePause();
        QTRY_VERIFY(video->paused());
        video->seek(from);
        QTRY_VERIFY(std::abs(video->position() - from) < 0.6);
        QTest::keyClick(window.get(), Qt::Key(key));
        // Seeks may land a little off: a target of 14 accepts positions between 12.9 and 15.1. For
        // the end, the player's atEnd() counts as well, whatever position it reports.
        QTRY_VERIFY2(std::abs(video->position() - to) < 1.1 || (to >= 20 && video->atEnd()),
                     qPrintable(QString::number(video->position())));
    }

    // Without a window manager (this display has none), full screen is not granted by anyone: the
    // window takes the screen itself, and the picture fills the window it really has.
    void fKeyEntersFullScreen()
    {
        item(u"other"_s)->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_F);
        // Full screen uses a second window, found as a child object of the first.
        auto *outside = window->findChild<QQuickWindow *>(u"outsideWindow"_s);
        QVERIFY(outside);
        QTRY_COMPARE(outside->visibility(), QWindow::FullScreen);
        QTRY_COMPARE(outside->geometry(), outside->screen()->geometry());
        QTRY_COMPARE(item(u"surface"_s)->size(), QSizeF(outside->size()));
        // Back home through its button, for the tests that follow.
        const QList<QQuickItem *> toggles = window->findChildren<QQuickItem *>(u"fullScreenToggle"_s);
        // Several items can bear this name; only a visible one is triggered, by emitting its
        // signal directly rather than through a mouse click.
        for (QQuickItem *toggle : toggles) {
            if (toggle->isVisible())
                QMetaObject::invokeMethod(toggle, "clicked");
        }
        QTRY_COMPARE(outside->visibility(), QWindow::Hidden);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // A text field keeps what is typed, space included.
    void textFieldKeepsItsLetters()
    {
        // Compared with afterwards instead of fixed values, since earlier tests decide whether the
        // player is paused or muted.
        const bool paused = video->paused();
        const bool muted = video->muted();
        QQuickItem *field = item(u"field"_s);
        field->forceActiveFocus();
        // Key events go to the item with active focus, so typing waits until the field has it.
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char key : {'m', ' ', 'm'})
            QTest::keyClick(window.get(), key);
        QCOMPARE(field->property("text").toString(), u"m m"_s);
        QCOMPARE(video->paused(), paused);
        QCOMPARE(video->muted(), muted);
    }
};

// Real windows and key events need a GUI application object, which the guiless variant of this
// macro does not create.
QTEST_MAIN(VideoKeysTest)
#include "VideoKeysTest.moc"

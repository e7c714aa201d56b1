// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for the program's start-up: a Qt Quick window with one text, made the same way as the
// program's (the scene graph the program would choose on this machine, by the same calls: software
// where there is no graphics device; Fusion style), that says when its first frame was drawn.
#include "VideoSurface.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    VideoSurface::beforeApplication();
    QGuiApplication app(argc, argv);
    VideoSurface::chooseGraphics();
    QQuickStyle::setStyle(u"Fusion"_s);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 1200; height: 760;"
                    " visible: true; color: \"#10131f\"; Label { anchors.centerIn: parent; text: \"Velmora\" } }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&sinceStart] { qInfo("velmora.startup: first frame drawn after %lld ms", sinceStart.elapsed()); },
        Qt::ConnectionType(Qt::SingleShotConnection | Qt::QueuedConnection));
    return app.exec();
}

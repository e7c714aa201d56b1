// SPDX-License-Identifier: GPL-3.0-or-later
// The replays page with a large catalogue: from the page's creation to the first frame that shows
// its rows, and the memory after scrolling the whole list down and back up against the memory once
// loaded. Run by bench/catalogue.py, which signs in and sizes the catalogue first.
//
//   velmora-bench-catalogue ORIGIN PROFILE

#include "Profile.h"
#include "QmlPlugins.h"
#include "ReplayCatalogue.h"
#include "Site.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "ScreenProbe.h"

#include <cstdio>

using namespace Qt::StringLiterals;
using ScreenProbe::nextFrame;
using ScreenProbe::residentMb;

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora-bench-catalogue ORIGIN PROFILE\n");
        return 1;
    }
    Site::setOrigin(QString::fromLocal8Bit(argv[1]));
    Profile::setFolder(QString::fromLocal8Bit(argv[2]));

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1000, 800);
    QElapsedTimer clock;
    clock.start();
    view.setSource(QUrl(u"qrc:/Velmora/Replays/ReplaysView.qml"_s));
    view.show();
    auto *catalogue = view.rootObject()->findChild<ReplayCatalogue *>();
    if (!catalogue || !QTest::qWaitFor([catalogue] { return catalogue->rowCount() > 0; }, 30'000)) {
        std::fprintf(stderr, "the catalogue did not load\n");
        return 1;
    }
    nextFrame(view);
    const qint64 firstFrameMs = clock.elapsed();
    QTest::qWait(500);
    const double loaded = residentMb();

    auto *list = view.rootObject()->findChild<QQuickItem *>(u"replayList"_s);
    const double page = list->height();
    for (int direction : {1, -1}) {
        while (direction > 0 ? !list->property("atYEnd").toBool() : !list->property("atYBeginning").toBool()) {
            list->setProperty("contentY", list->property("contentY").toDouble() + direction * page);
            nextFrame(view);
        }
    }
    QTest::qWait(500);
    const double scrolled = residentMb();
    std::printf("rows %d first-frame-ms %lld rss-loaded-mb %.1f rss-scrolled-mb %.1f\n", catalogue->rowCount(),
                firstFrameMs, loaded, scrolled);
    return 0;
}

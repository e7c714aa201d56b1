// SPDX-License-Identifier: GPL-3.0-or-later
// One member screen with a long list: from the screen's creation to the first frame that shows its
// rows, the resident memory then, and how many row delegates a reload that brings nothing new
// rebuilds. Run by bench/member.py, which signs in and fills the service's lists first.
//
//   velmora-bench-member ORIGIN PROFILE thread|tickets ROWS

#include "Profile.h"
#include "Rows.h"
#include "Site.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "ScreenProbe.h"

#include <cstdio>

using namespace Qt::StringLiterals;
using ScreenProbe::nextFrame;
using ScreenProbe::residentMb;

namespace {

// Every request of the program's client has had its answer.
bool settled()
{
    const auto replies = Site::session().findChildren<QNetworkReply *>();
    return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); });
}

QList<QPointer<QQuickItem>> delegates(QQuickItem *list)
{
    QList<QPointer<QQuickItem>> out;
    for (QQuickItem *item : list->property("contentItem").value<QQuickItem *>()->childItems())
        out.append(item);
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const QString screen = argc == 5 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (screen != u"thread" && screen != u"tickets") {
        std::fprintf(stderr, "usage: velmora-bench-member ORIGIN PROFILE thread|tickets ROWS\n");
        return 1;
    }
    Site::setOrigin(QString::fromLocal8Bit(argv[1]));
    Profile::setFolder(QString::fromLocal8Bit(argv[2]));
    const int rows = QByteArray(argv[4]).toInt();
    const bool thread = screen == u"thread";

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1000, 800);
    if (thread)
        view.setInitialProperties({{u"conv"_s, 1}, {u"name"_s, u"Max"_s}});
    QElapsedTimer clock;
    clock.start();
    view.setSource(QUrl(thread ? u"qrc:/Velmora/Member/ThreadView.qml"_s : u"qrc:/Velmora/Member/TicketsView.qml"_s));
    view.show();
    auto *model = view.rootObject()->findChild<Rows *>();
    if (!model || !QTest::qWaitFor([model, rows] { return model->count() == rows; }, 60'000)) {
        std::fprintf(stderr, "the list did not load\n");
        return 1;
    }
    nextFrame(view);
    const qint64 firstFrameMs = clock.elapsed();
    QTest::qWait(500);
    const double loaded = residentMb();

    // A reload that brings nothing new: the thread's poll, the tickets' reload.
    auto *list = view.rootObject()->findChild<QQuickItem *>(thread ? u"messages"_s : u"tickets"_s);
    const auto before = delegates(list);
    QObject *owner = model->parent();
    bool answered = false;
    QObject::connect(&Site::session(), &QNetworkAccessManager::finished, [&answered] { answered = true; });
    QMetaObject::invokeMethod(owner, thread ? "start" : "reload");
    QTest::qWaitFor([&answered] { return answered && settled(); }, 10'000);
    QTest::qWait(300);
    nextFrame(view);
    const auto after = delegates(list);
    const auto gone = std::count_if(before.begin(), before.end(), [](const auto &p) { return p.isNull(); });
    const auto made = std::count_if(after.begin(), after.end(), [&before](const auto &p) {
        return std::find(before.begin(), before.end(), p) == before.end();
    });
    std::printf("rows %d first-frame-ms %lld rss-mb %.1f delegates %lld rebuilt %lld\n", model->count(), firstFrameMs,
                loaded, qlonglong(before.size()), qlonglong(std::max(gone, made)));
    return 0;
}

#include "VelmoraApp.h"

#include "AppState.h"
#include "CommandLoop.h"
#include "CommonOptions.h"
#include "QmlPlugins.h"
#include "SiteImages.h"
#include "SnapTour.h"
#include "WebProfile.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <clocale>
#include <cstdio>

// Off unless asked for (QT_LOGGING_RULES="velmora.startup.info=true"): the start-up benchmark reads it.
Q_LOGGING_CATEGORY(lcStartup, "velmora.startup", QtWarningMsg)

namespace {
QElapsedTimer sinceStart;

// Says once when a frame showing the first answered state (signed out or in) was drawn.
void reportFirstAnsweredFrame(QQuickWindow *window)
{
    if (!lcStartup().isInfoEnabled())
        return;
    auto *once = new QObject(window);
    QObject::connect(window, &QQuickWindow::frameSwapped, once, [once] {
        const AppState *app = AppState::instance();
        if (!app->hasMe() || app->offline())
            return;
        qCInfo(lcStartup, "%s drawn after %lld ms", app->logged() ? "application" : "signed-out notice",
               sinceStart.elapsed());
        once->deleteLater();
    }, Qt::QueuedConnection);
}
} // namespace

int VelmoraApp::main(int argc, char **argv)
{
    sinceStart.start();
    // The web engine and the video item both need these before the application object exists.
    QtWebEngineQuick::initialize();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    // libmpv reads numbers with the C library; it requires the "C" numeric locale.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velmora: le live, les replays, les chats."));
    parser.addHelpOption();
    CommonOptions::add(parser);
    const QCommandLineOption snapOpt(QStringLiteral("snap"),
                                     QStringLiteral("Save a picture of every state into DIR (development service only)."),
                                     QStringLiteral("DIR"));
    parser.addOption(snapOpt);
    parser.process(app);
    if (const QString error = CommonOptions::apply(parser); !error.isEmpty()) {
        std::fprintf(stderr, "velmora: %s\n", qPrintable(error));
        return 1;
    }
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    VelmoraApp program;
    if (parser.isSet(snapOpt))
        return runCommand(app, [&program, dir = parser.value(snapOpt)] { return program.snap(dir); });
    return program.show() ? app.exec() : 1;
}

VelmoraApp::VelmoraApp() = default;
VelmoraApp::~VelmoraApp() = default;

bool VelmoraApp::show()
{
    m_app = std::make_unique<AppState>(nullptr);
    m_web = std::make_unique<WebProfile>(nullptr);
    m_images = std::make_unique<SiteImages>();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->setNetworkAccessManagerFactory(m_images.get());
    m_engine->addImportPath(QStringLiteral("qrc:/")); // where the static modules keep their QML files
    m_engine->load(QUrl(QStringLiteral("qrc:/Velmora/App/Main.qml")));
    if (!window())
        return false;
    reportFirstAnsweredFrame(window());
    return true;
}

QQuickWindow *VelmoraApp::window() const
{
    const QList<QObject *> roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.front());
}

QCoro::Task<int> VelmoraApp::snap(QString dir)
{
    SnapTour tour(dir);
    const bool prepared = co_await tour.prepare();
    if (!prepared || !show())
        co_return 1;
    co_return co_await tour.run(window());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "VelmoraApp.h"

#include "AppLog.h"
#include "AppState.h"
#include "ChatAlerts.h"
#include "CommandLine.h"
#include "CommandLoop.h"
#include "CommandModes.h"
#include "DesktopServices.h"
#include "Errands.h"
#include "GuiLateness.h"
#include "PressAction.h"
#include "Profile.h"
#include "QmlPlugins.h"
#include "SingleInstance.h"
#include "SiteImages.h"
#include "SnapTour.h"
#include "UnreadCounts.h"
#include "UnreadMemory.h"
#include "Video.h"
#include "VideoSurface.h"
#include "WindowMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSslSocket>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#include <clocale>

using namespace Qt::StringLiterals;

namespace {
QElapsedTimer sinceStart;

// Says once when a frame showing the first answered state (signed out or in) was drawn. A debug
// line, off unless asked for (QT_LOGGING_RULES="velmora.app.debug=true"): the start-up benchmark reads it.
void reportFirstAnsweredFrame(QQuickWindow *window)
{
    if (!lcApp().isDebugEnabled())
        return;
    auto *once = new QObject(window);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, once,
        [once, said = false]() mutable {
            const AppState *app = AppState::instance();
            if (said || !app->hasMe() || app->offline())
                return;
            said = true; // frames queued before the deletion would say it again
            qCDebug(lcApp, "%s drawn after %lld ms", app->logged() ? "application" : "signed-out notice",
                    sinceStart.elapsed());
            once->deleteLater();
        },
        Qt::QueuedConnection);
}
// Lets the players open libmpv once the window shows its first answered state (signed out or in),
// or after 2 s without one: built at the same time, the window waited for libmpv's load.
void releasePlayersAfterFirstFrame(QQuickWindow *window)
{
    auto *once = new QObject(window);
    const auto release = [once] {
        // The network's TLS backend (a plugin, and OpenSSL) loads on first use, which came while
        // libmpv loaded on the worker: the GUI thread waited 50 ms for the dynamic loader, and the
        // live picture 12 to 15 ms. Loaded first, in 5 ms.
        QSslSocket::supportsSsl();
        Video::releasePlayers();
        once->deleteLater();
    };
    QObject::connect(
        window, &QQuickWindow::frameSwapped, once,
        [release] {
            if (AppState::instance()->hasMe() || AppState::instance()->offline())
                release();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(2000, once, release);
}
// The web engine starts inside the window, long after the application object, when the first web
// page opens: what it needs of the application is set now.
void beforeWebEngine()
{
    // Its views draw with OpenGL in contexts shared with the window's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Without it the sheet's page is an empty document to a screen reader, however long it has
    // been loaded: Qt 6.4 does not turn it on for Qt Quick views on Linux. Set while no other thread
    // reads the environment.
    const QByteArray flag = "--force-renderer-accessibility"_ba;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? QByteArray(flag) : flags + ' ' + flag);
}

// The folder of the web module (Velmora.Web, loaded from disk with the first web page): where the
// program is installed, else in its build; empty when neither holds it.
QString webModules()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const char *relative : {VELMORA_QML_INSTALLED, VELMORA_QML_BUILT}) {
        const QString root = QDir::cleanPath(here.filePath(QString::fromUtf8(relative)));
        if (QFileInfo::exists(root + u"/Velmora/Web/qmldir"_s))
            return root;
    }
    qCWarning(lcApp) << "the web module is missing: no web page can open";
    return {};
}
} // namespace

int VelmoraApp::main(int argc, char **argv)
{
    sinceStart.start();
    CommandLine line(QString(), u"Velmora: le live, les replays, les chats."_s);
    QCommandLineParser &parser = line.parser();
    const QCommandLineOption snapOpt(u"snap"_s, u"Save a picture of every state into DIR (development service only)."_s,
                                     u"DIR"_s);
    parser.addOption(snapOpt);
    parser.addPositionalArgument(u"MODE"_s,
                                 u"Instead of the window, one of the modes: "_s + CommandModes::names()
                                     + u" (velmora MODE --help)."_s,
                                 u"[MODE ...]"_s);
    // Read before the application object exists: help and usage errors need no display. The
    // arguments are decoded as QCoreApplication decodes them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<int> exit = line.parse(arguments))
        return *exit;
    if (const QStringList positional = line.positional(); !positional.isEmpty())
        return line.usageError(CommandModes::unknown(positional.front()));

    VideoSurface::beforeApplication();
    beforeWebEngine();
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(u"fr.velmora.Velmora"_s);
    QGuiApplication::setWindowIcon(QIcon(u":/fr.velmora.Velmora.svg"_s));
    PressAction::install();
    // libmpv reads numbers with the C library; it requires the "C" numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    QQuickStyle::setStyle(u"Fusion"_s);
    // Qt's own dialogs (the photo chooser where the desktop offers none) speak French too.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::French, QLocale::France), u"qt"_s, u"_"_s,
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QGuiApplication::installTranslator(&qtTexts);
    else
        qCInfo(lcApp) << "Qt's French translations are missing: its own dialogs read English";

    SingleInstance instance(Profile::file(u"velmora.lock"_s));
    bool handedOver = false;
    if (!instance.claim(app.arguments().mid(1), &handedOver)) {
        if (handedOver)
            return 0;
        printLine(stderr, "velmora: another window uses this profile and does not answer");
        return 1;
    }
    VelmoraApp program;
    QObject::connect(&instance, &SingleInstance::started, &app, [&program](const QStringList &arguments) {
        qCInfo(lcApp) << "a later start on this profile:" << arguments;
        program.raise();
    });
    if (parser.isSet(snapOpt))
        return runCommand(app, [&program, dir = parser.value(snapOpt)] { return program.snap(dir); });
    if (!program.show())
        return 1;
    const int code = app.exec();
    // What the screens left to send when the window closed (a withdrawal still in its undo) goes.
    if (!Errands::finish())
        qCWarning(lcApp) << "the program ends before every last call was answered";
    return code;
}

VelmoraApp::VelmoraApp() = default;
VelmoraApp::~VelmoraApp() = default;

bool VelmoraApp::show()
{
    // Looks at the graphics driver only where a window is to come: the command modes never pay it.
    VideoSurface::chooseGraphics();
    if (int n = qEnvironmentVariableIntValue("VLX_POOL"))
        QThreadPool::globalInstance()->setMaxThreadCount(n);
    m_app = std::make_unique<AppState>(nullptr);
    m_unread = std::make_unique<UnreadCounts>(nullptr);
    m_unread->follow(m_app.get());
    m_images = std::make_unique<SiteImages>();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->setNetworkAccessManagerFactory(m_images.get());
    if (const QString web = webModules(); !web.isEmpty())
        m_engine->addImportPath(web);
    m_engine->addImportPath(u"qrc:/"_s); // where the static modules keep their QML files, first
    Video::holdPlayers();
    m_engine->load(QUrl(u"qrc:/Velmora/App/Main.qml"_s));
    QQuickWindow *w = window();
    if (!w) {
        Video::releasePlayers();
        return false;
    }
    reportFirstAnsweredFrame(w); // before what follows the same frame
    releasePlayersAfterFirstFrame(w);
    const WindowMemory memory(Profile::file(u"window.ini"_s));
    memory.restore(w);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, [memory, w] { memory.save(w); });
    GuiLateness::startIfAsked(w);
    m_desktop =
        std::make_unique<DesktopServices>(DesktopServices::Window{[this] { raise(); }, [w] { return w->isActive(); },
                                                                  [this](const UnreadAlert &alert) {
                                                                      raise();
                                                                      m_unread->show(alert);
                                                                  }});
    QObject::connect(m_unread.get(), &UnreadCounts::arrived, m_desktop.get(), &DesktopServices::tell);
    // The chat's calls under the same setting; told only while the member looks elsewhere.
    m_chatAlerts = std::make_unique<ChatAlerts>([w] { return w->isActive() || !UnreadMemory::desktopAlerts(); });
    QObject::connect(m_chatAlerts.get(), &ChatAlerts::told, m_desktop.get(),
                     [this](const QString &key, const QString &title, const QString &body) {
                         m_desktop->tell({key, title, body, Page::Live, 0, {}});
                     });
    w->show();
    return true;
}

void VelmoraApp::raise()
{
    if (QQuickWindow *w = window()) {
        // Out of the task bar, but as large as it was.
        w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->requestActivate();
    }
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuickTestSetup.h"

#include "QmlPlugins.h"

#include <QQmlEngine>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

// Sets the graphics choices at construction, before a window exists, then builds the service and
// its QML controls once the engine arrives. The optional sign-in comes before prepare(), so an
// override finds service() ready and the member already signed in.
QuickTestSetup::QuickTestSetup(Options options) : m_options(options)
{
    if (m_options & Video) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        qputenv("VELMORA_VIDEO", "quiet");
    }
}

QuickTestSetup::~QuickTestSetup() = default;

void QuickTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    engine->addImportPath(u"qrc:/"_s); // where the static modules keep their QML files
    if (!m_service) {
        // One service and profile folder for the run: the client's cookie jar, like the program's,
        // keeps the file of the folder it first opened.
        m_service = std::make_unique<TestService>();
        m_control = std::make_unique<ServiceControl>(*m_service);
        qmlRegisterSingletonInstance("Velmora.Test", 1, 0, "Service", m_control.get());
    } else {
        // Each test file starts from nothing that the one before left.
        finish();
        m_service->settle();
        m_service->reset();
        m_service->emptyProfile();
    }
    if (m_options & SignedIn)
        m_service->signIn();
    prepare(engine);
}

void QuickTestSetup::prepare(QQmlEngine *)
{
}

void QuickTestSetup::finish()
{
}

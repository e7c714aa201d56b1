// SPDX-License-Identifier: GPL-3.0-or-later
#include "QmlPlugins.h"
#include "ServiceControl.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> m_service;
    std::unique_ptr<ServiceControl> m_control;

public:
    Setup()
    {
        // The replay's picture is drawn through OpenGL; no sound in tests.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        qputenv("VELMORA_VIDEO", "quiet");
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/"_qs); // where the static modules keep their QML files
        m_service = std::make_unique<TestService>();
        m_service->signIn();
        m_control = std::make_unique<ServiceControl>(*m_service);
        qmlRegisterSingletonInstance("Velmora.Test", 1, 0, "Service", m_control.get());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(replaysview, Setup)
#include "ReplaysViewTest.moc"

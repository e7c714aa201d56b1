// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppState.h"
#include "QmlPlugins.h"
#include "ServiceControl.h"
#include "SiteImages.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> m_service;
    std::unique_ptr<ServiceControl> m_control;
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<SiteImages> m_images;

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/"_qs); // where the static modules keep their QML files
        m_service = std::make_unique<TestService>();
        m_service->signIn();
        m_control = std::make_unique<ServiceControl>(*m_service);
        qmlRegisterSingletonInstance("Velmora.Test", 1, 0, "Service", m_control.get());
        m_app = std::make_unique<AppState>(nullptr);
        m_images = std::make_unique<SiteImages>();
        engine->setNetworkAccessManagerFactory(m_images.get()); // ticket photos need the member's cookies
    }
    void cleanupTestCase() { m_app.reset(); }
};

QUICK_TEST_MAIN_WITH_SETUP(memberviews, Setup)
#include "MemberViewsTest.moc"

#include "AppState.h"
#include "QmlPlugins.h"
#include "ServiceControl.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> m_service;
    std::unique_ptr<ServiceControl> m_control;
    std::unique_ptr<AppState> m_app;

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/"_qs); // where the static modules keep their QML files
        m_service = std::make_unique<TestService>();
        m_control = std::make_unique<ServiceControl>(*m_service);
        qmlRegisterSingletonInstance("Velmora.Test", 1, 0, "Service", m_control.get());
        // The program starts while the service is unreachable, with a newer version out.
        m_service->service().script(u"/api/v1/me.php"_qs, {Scripted::drop()});
        m_service->service().script(u"/app/mac/latest.json"_qs,
                                    {Scripted::with(Reply::bytes("{\"version\":\"1.0.10\"}", "application/json"))});
        m_app = std::make_unique<AppState>(nullptr);
    }
    void cleanupTestCase() { m_app.reset(); }
};

QUICK_TEST_MAIN_WITH_SETUP(rootview, Setup)
#include "RootViewTest.moc"

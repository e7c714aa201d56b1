#include "QmlPlugins.h"
#include "Site.h"
#include "TestService.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest>

// What the QML tests may ask of the development service.
class ServiceControl : public QObject
{
    Q_OBJECT
public:
    explicit ServiceControl(TestService &t)
        : m_t(t)
    {
    }

    // Replaces keys of the live state, as the control path does; true once the service took them.
    Q_INVOKABLE bool steer(const QString &json)
    {
        return QCoro::waitFor(Site::api(u"/_dev/live"_qs, json.toUtf8(), u"application/json"_qs)).ok();
    }
    Q_INVOKABLE QString origin() { return m_t.origin(); }
    // The queries of the requests of this path so far, in order.
    Q_INVOKABLE QStringList queries(const QString &path)
    {
        QStringList out;
        for (const RecordedRequest &r : m_t.service().requests(path))
            out.append(r.query);
        return out;
    }

private:
    TestService &m_t;
};

class Setup : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> m_service;
    std::unique_ptr<ServiceControl> m_control;

public:
    Setup()
    {
        // The stream's picture is drawn through OpenGL; no sound in tests.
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

QUICK_TEST_MAIN_WITH_SETUP(liveview, Setup)
#include "LiveViewTest.moc"

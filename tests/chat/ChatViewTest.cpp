// SPDX-License-Identifier: GPL-3.0-or-later
// The chat panel's rules through Qt Quick Test, against the development service's chat.

#include "QmlPlugins.h"
#include "ServiceControl.h"

#include <QBuffer>
#include <QImage>
#include <QQmlEngine>
#include <QtQuickTest>

using namespace Qt::StringLiterals;

class Setup : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> m_service;
    std::unique_ptr<ServiceControl> m_control;

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/"_s); // where the static modules keep their QML files
        m_service = std::make_unique<TestService>();
        m_service->signIn();
        // A portrait for the avatar's round clip: red to its corners.
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        red.save(&buffer, "PNG");
        m_service->service().route(u"/avatars/red.png"_s, [png](const RecordedRequest &) {
            return Reply::bytes(png, "image/png");
        });
        m_control = std::make_unique<ServiceControl>(*m_service);
        qmlRegisterSingletonInstance("Velmora.Test", 1, 0, "Service", m_control.get());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(chatview, Setup)
#include "ChatViewTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppState.h"
#include "QuickTestSetup.h"
#include "SiteImages.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QuickTestSetup
{
    Q_OBJECT
    std::unique_ptr<AppState> m_app;
    // The engine does not take ownership of this factory, so it is kept here.
    std::unique_ptr<SiteImages> m_images;

public:
    Setup() : QuickTestSetup(SignedIn) { }

public Q_SLOTS:
    void cleanupTestCase() { finish(); }

protected:
    void prepare(QQmlEngine *engine) override
    {
        // A fresh engine and AppState for each test file.
        m_app = std::make_unique<AppState>(nullptr);
        m_images = std::make_unique<SiteImages>();
        engine->setNetworkAccessManagerFactory(m_images.get()); // ticket photos need the member's cookies
    }
    // There is one AppState at a time; it goes before the service forgets its requests.
    void finish() override { m_app.reset(); }
};

QUICK_TEST_MAIN_WITH_SETUP(memberviews, Setup)
#include "MemberViewsTest.moc"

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
    std::unique_ptr<SiteImages> m_images;

public:
    Setup() : QuickTestSetup(SignedIn) { }

public Q_SLOTS:
    void cleanupTestCase() { m_app.reset(); }

protected:
    void prepare(QQmlEngine *engine) override
    {
        // A fresh engine for each test file: its AppState goes first, there being one at a time.
        m_app.reset();
        m_app = std::make_unique<AppState>(nullptr);
        m_images = std::make_unique<SiteImages>();
        engine->setNetworkAccessManagerFactory(m_images.get()); // ticket photos need the member's cookies
    }
};

QUICK_TEST_MAIN_WITH_SETUP(memberviews, Setup)
#include "MemberViewsTest.moc"

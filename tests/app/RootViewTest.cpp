// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppState.h"
#include "QuickTestSetup.h"
#include "UnreadCounts.h"

#include <QtQuickTest>

using namespace Qt::StringLiterals;

// Holds an AppState and the UnreadCounts that follows it for the QML tests. prepare scripts the
// service first, since AppState starts asking as soon as it exists, and cleanupTestCase destroys
// both.
class Setup : public QuickTestSetup
{
    Q_OBJECT
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<UnreadCounts> m_unread;

public:
    Setup() : QuickTestSetup({}) { }

public Q_SLOTS:
    void cleanupTestCase()
    {
        // The follower goes first, as it was handed a plain pointer to the AppState.
        m_unread.reset();
        m_app.reset();
    }

protected:
    void prepare(QQmlEngine *) override
    {
        // The program starts while the service is unreachable, with a newer version out.
        service().service().standing(u"/api/v1/me.php"_s, Scripted::drop());
        service().service().script(u"/app/mac/latest.json"_s,
                                   {Scripted::with(Reply::bytes("{\"version\":\"1.0.10\"}", "application/json"))});
        m_app = std::make_unique<AppState>(nullptr);
        m_unread = std::make_unique<UnreadCounts>(nullptr);
        m_unread->follow(m_app.get());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(rootview, Setup)
#include "RootViewTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServiceControl.h"
#include "TestService.h"

#include <QObject>

#include <memory>

class QQmlEngine;

// What every screen's Qt Quick test starts from (QUICK_TEST_MAIN_WITH_SETUP): the program's QML
// modules, the development service in-process with the client pointed at it, and its test controls
// as the singleton `Service` of the module `Velmora.Test`. A test's own extras go in prepare().
// One service and profile serve every test file of the program, emptied between files.
class QuickTestSetup : public QObject
{
    Q_OBJECT
public:
    enum Option {
        SignedIn = 0x1, // the demo member is signed in before any screen asks
        Video = 0x2,    // the screens draw video: through OpenGL, and without sound
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit QuickTestSetup(Options options);
    ~QuickTestSetup() override;

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine);

protected:
    TestService &service() { return *m_service; }
    // Runs once the service and its controls are up, before the tests of each file.
    virtual void prepare(QQmlEngine *engine);
    // Runs after the tests of a file, before the service forgets them: what prepare() made goes.
    virtual void finish();

private:
    Options m_options;
    std::unique_ptr<TestService> m_service;
    std::unique_ptr<ServiceControl> m_control;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(QuickTestSetup::Options)

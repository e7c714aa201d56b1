#pragma once

#include "DevService.h"

#include <QTemporaryDir>

// The development service started in-process on a free port, with the program's client pointed at
// it and its profile in a throwaway folder. One per test program, made in initTestCase.
class TestService
{
public:
    TestService();

    DevService &service() { return m_service; }
    QString origin() const { return m_service.origin(); }
    QString profile() const { return m_profile.path(); }

    // Forgets everything on both sides: scripts, recordings, sessions and the client's cookies.
    void reset();
    // Signs the demo member in through the client, so the session cookie lands in its jar.
    void signIn();

private:
    QTemporaryDir m_profile;
    DevService m_service;
};

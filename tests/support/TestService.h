// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DevService.h"

#include <QTemporaryDir>

class QProcess;

// How a run of the program as a child process ended: exit -1 when it did not end in time.
struct ProgramRun
{
    int exit = -1;
    QByteArray out, err;
};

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
    // Removes what the profile folder holds, the cookie file written first, so nothing of it is
    // left for the next test.
    void emptyProfile();
    // Waits until no request of the client is on its way: each one sent so far was answered or
    // failed. Models send at once when a step of the clock wakes them, so after such a step this
    // is the barrier behind which "nothing was asked" can be checked.
    static void waitForReplies();
    static bool clientIdle();
    // True once no request of the network managers under this owner is on its way.
    static bool clientIdle(const QObject &owner);
    // Waits until every request the client sent so far has reached the service, those of models
    // destroyed meanwhile included: none on its way, every connection closed (the service reads a
    // connection to its end before it goes). Before reset(), when the test before left requests.
    void settle();
    // Signs the demo member in through the client, so the session cookie lands in its jar.
    void signIn();

    // Runs the program as a child process to its end; the event loop, and so the service, runs
    // meanwhile. Under the sanitizers its leak check is off: at exit, Qt 6.4's network thread may
    // still hold part of a request that has ended, more often on a busy machine. The code the
    // commands run is leak-checked in-process by the library tests.
    static ProgramRun runProgram(const QStringList &arguments, int timeoutMs = 30'000);
    // Starts the program as runProgram does, for a test that stops it itself.
    static void startProgram(QProcess &process, const QStringList &arguments);

private:
    QTemporaryDir m_profile;
    DevService m_service;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestService.h"

#include "CookieJar.h"
#include "Profile.h"
#include "Site.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Ties the client to a service in the same process, with its profile in a temporary folder. The
// service starts first, because its origin is handed to the client here. Between tests settle()
// goes before reset(), so that late requests do not land in the next test's recordings.
TestService::TestService()
{
    m_service.start();
    Profile::setFolder(m_profile.path());
    Site::setOrigin(m_service.origin());
}

void TestService::reset()
{
    m_service.reset();
    Site::clearCookies();
}

void TestService::emptyProfile()
{
    // Written before the removal, so that cookies still waiting to be saved do not bring the file
    // back.
    Site::jar().flush();
    const QDir folder(m_profile.path());
    // Links are removed as files and not followed, so nothing outside the folder is deleted.
    for (const QFileInfo &entry :
         folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QVERIFY2(entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                     : QFile::remove(entry.filePath()),
                 qPrintable(entry.filePath()));
}

bool TestService::clientIdle()
{
    return clientIdle(Site::session());
}

bool TestService::clientIdle(const QObject &owner)
{
    // The search covers the whole tree below the owner; finished replies not yet deleted do not
    // count, and no replies at all means idle.
    return std::ranges::all_of(owner.findChildren<QNetworkReply *>(), &QNetworkReply::isFinished);
}

void TestService::waitForReplies()
{
    QTRY_VERIFY(clientIdle());
}

void TestService::settle()
{
    waitForReplies();
    // Kept-alive connections would otherwise stay open and hold up the count below.
    Site::session().clearConnectionCache();
    QTRY_COMPARE(m_service.connections(), qsizetype(0));
}

void TestService::startProgram(QProcess &process, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Appended, so inherited options stay and this one wins: "verbosity=1" becomes
    // "verbosity=1:detect_leaks=0".
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELMORA_BIN), arguments);
}

ProgramRun TestService::runProgram(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    startProgram(process, arguments);
    ProgramRun run;
    // On a timeout the run keeps exit -1 and empty output, and the QProcess destructor kills the
    // child.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs))
        return run;
    run.exit = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

void TestService::signIn()
{
    const Answer a = QCoro::waitFor(Site::api(u"/_dev/signin"_s));
    QVERIFY2(a.ok(), qPrintable(a.failure));
    // The profile's cookie file now, not a moment later: a child program may start at once.
    Site::jar().flush();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What the planted peer of another user saw, as its exit status.
enum Seen { NothingSent = 0, ArgumentsSent = 1, NeverAsked = 2, Broken = 3 };

// In a child process: a socket bound at `path`, listened on as user 4242 (the credentials a
// client sees are those of listen()), which tells whether a start sent it anything.
[[noreturn]] void plantedPeer(const QByteArray &path, int ready)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::setresgid(4242, 4242, 4242) != 0 || ::setresuid(4242, 4242, 4242) != 0 || ::listen(fd, 4) != 0)
        ::_exit(Broken);
    (void)!::write(ready, "r", 1);
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 8000) != 1)
        ::_exit(NeverAsked);
    const int peer = ::accept(fd, nullptr, nullptr);
    char byte = 0;
    pollfd reading{peer, POLLIN, 0};
    ::_exit(::poll(&reading, 1, 5000) == 1 && ::read(peer, &byte, 1) == 1 ? ArgumentsSent : NothingSent);
}

} // namespace

// One window per profile: later starts reach it through a socket only this user can reach.
class SingleInstanceTest : public QObject
{
    Q_OBJECT
    QTemporaryDir runtime;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }

    void aLaterStartHandsOverThroughTheRuntimeFolder()
    {
        QTemporaryDir profile;
        SingleInstance first(profile.filePath(u"velmora.lock"_s));
        bool handedOver = false;
        QVERIFY(first.claim({}, &handedOver));
        const QString socket = SingleInstance::socketPath(profile.path());
        QCOMPARE(QFileInfo(socket).path(), runtime.path());
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(socket).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));

        QSignalSpy started(&first, &SingleInstance::started);
        // The later start blocks while it waits for the answer: it runs on a thread of its own.
        bool claimed = true;
        bool sent = false;
        std::unique_ptr<QThread> later(QThread::create([&] {
            SingleInstance second(profile.filePath(u"velmora.lock"_s));
            claimed = second.claim({u"--page"_s, u"2"_s}, &sent);
        }));
        later->start();
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.front().front().toStringList(), (QStringList{u"--page"_s, u"2"_s}));
        QTRY_VERIFY(later->isFinished());
        QVERIFY(!claimed);
        QVERIFY(sent);
    }

    // A socket that another user put in the socket's place is given nothing.
    void aPeerOfAnotherUserGetsNothing()
    {
        if (::getuid() != 0)
            QSKIP("only root can play another user here");
        QTemporaryDir profile;
        QLockFile running(profile.filePath(u"velmora.lock"_s)); // the window that runs
        QVERIFY(running.tryLock(0));
        const QByteArray path = QFile::encodeName(SingleInstance::socketPath(profile.path()));
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0)
            plantedPeer(path, ready[1]);
        char byte = 0;
        QCOMPARE(::read(ready[0], &byte, 1), 1);
        SingleInstance later(profile.filePath(u"velmora.lock"_s));
        bool handedOver = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"local peer of another user"_s));
        QVERIFY(!later.claim({u"secret"_s}, &handedOver));
        QVERIFY(!handedOver);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(WEXITSTATUS(status), int(NothingSent));
        ::close(ready[0]);
        ::close(ready[1]);
        ::unlink(path.constData());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"

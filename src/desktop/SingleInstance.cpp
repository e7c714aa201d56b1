// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include "DesktopLog.h"
#include "RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a later start waits for the running window to answer, in all.
constexpr int handOverMs = 3000;
// Far more than any command line; a peer that sends more is not a start of ours.
constexpr qint64 maxMessage = 64 * 1024;

// The user at the other end of a local socket, or -1 when unknown.
qint64 peerUid(const QLocalSocket &socket)
{
    struct ucred cred = {};
    socklen_t size = sizeof cred;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return cred.uid;
}

bool sameUser(const QLocalSocket &socket)
{
    const qint64 uid = peerUid(socket);
    if (uid == qint64(::getuid()))
        return true;
    qCWarning(lcDesktop) << "a local peer of another user (" << uid << ") on the one-window socket, ignored";
    return false;
}

} // namespace

SingleInstance::SingleInstance(const QString &lockFile)
    : m_name(socketPath(QFileInfo(lockFile).path())), m_lock(lockFile)
{
    // A holder that no longer runs (after a crash) is stale at once; a live one never is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString &profileFolder)
{
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    // One per profile folder, by its canonical path.
    const QByteArray path = QDir(profileFolder).canonicalPath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(24);
    return folder + u"/velmora-"_s + QString::fromLatin1(hash);
}

bool SingleInstance::claim(const QStringList &arguments, bool *handedOver)
{
    *handedOver = false;
    if (m_lock.tryLock(0))
        return listen();
    if (m_lock.error() != QLockFile::LockFailedError) {
        // The profile cannot hold a lock (read-only, say): run without the rule rather than not at all.
        qCWarning(lcDesktop, "cannot lock the profile folder; running without the one-window rule");
        return true;
    }
    *handedOver = handOver(m_name, arguments);
    return false;
}

bool SingleInstance::listen()
{
    if (m_name.isEmpty()) {
        qCWarning(lcDesktop, "no private folder for the one-window socket; later starts open their own window");
        return true;
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of that name is a crashed holder's leftover.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name)) {
        qCWarning(lcDesktop, "cannot listen for later starts: %s", qPrintable(m_server->errorString()));
        return true;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::receive);
    return true;
}

bool SingleInstance::handOver(const QString &name, const QStringList &arguments)
{
    QDeadlineTimer deadline(handOverMs);
    // The running window may be starting and not listen yet: try again until the deadline.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            if (!sameUser(socket))
                return false;
            QByteArray message;
            QDataStream out(&message, QIODevice::WriteOnly);
            out << arguments;
            socket.write(message);
            // The answer is one byte once the window has the arguments.
            if (socket.waitForBytesWritten(int(deadline.remainingTime()))
                && socket.waitForReadyRead(int(deadline.remainingTime())))
                return true;
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::receive()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!sameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maxMessage) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.startTransaction();
            QStringList arguments;
            in >> arguments;
            if (!in.commitTransaction())
                return; // more to come
            socket->write("1");
            socket->disconnectFromServer();
            Q_EMIT started(arguments);
        });
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(handOverMs, socket, &QLocalSocket::abort);
    }
}

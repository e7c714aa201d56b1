// SPDX-License-Identifier: GPL-3.0-or-later
#include "Profile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

namespace {
QString &chosen()
{
    static QString dir;
    return dir;
}
} // namespace

QString Profile::folder()
{
    if (chosen().isEmpty())
        chosen() = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return chosen();
}

void Profile::setFolder(const QString &dir)
{
    chosen() = QDir(dir).absolutePath();
}

QString Profile::file(const QString &name)
{
    const QString dir = folder();
    QDir().mkpath(dir);
    // An existing folder too: it holds the member's session.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir + u'/' + name;
}

std::unique_ptr<QLockFile> Profile::hold(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path + u".lock");
    lock->setStaleLockTime(0); // stale only once its process has ended, however long it plays
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}

void Profile::removeStale(QLatin1StringView pattern)
{
    const QDir dir(folder());
    for (const QString &name : dir.entryList({QString(pattern)}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        if (std::unique_ptr<QLockFile> lock = hold(path)) {
            QFile::remove(path);
            lock->unlock();
        }
    }
}

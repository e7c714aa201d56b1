// SPDX-License-Identifier: GPL-3.0-or-later
#include "Profile.h"

#include "NetLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QString &chosen()
{
    static QString dir;
    return dir;
}

// The folders of `dir` that are missing, made owner-only as they are made (never a chmod
// afterwards, which would reach through a link or change a folder that is not ours).
void makeOwnerOnly(const QString &dir)
{
    const QFileInfo info(dir);
    if (info.exists() || info.isSymLink())
        return;
    const QString parent = info.absolutePath();
    if (parent != dir)
        makeOwnerOnly(parent);
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        qCWarning(lcNet) << "cannot make the profile folder" << dir << ":" << std::strerror(errno);
}

// Once per folder and run: the member's session lies in it.
void checkFolder(const QString &dir)
{
    static QString checked;
    if (checked == dir)
        return;
    checked = dir;
    const bool existed = QFileInfo::exists(dir);
    makeOwnerOnly(dir);
    if (existed && QFileInfo(dir).isDir() && (QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ReadOther)))
        qCWarning(lcNet) << "the profile folder" << dir << "can be read by other users";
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
    checkFolder(dir);
    return dir + u'/' + name;
}

bool Profile::replace(const QString &path, const QByteArray &bytes, QString *error)
{
    QTemporaryFile temp(path + u".XXXXXX"_s); // created owner-only
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        return fail(temp.errorString());
    if (::fsync(temp.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temp.setAutoRemove(false);
    return true;
}

bool Profile::changeSettings(const QString &path, const std::function<void(QSettings &)> &change, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A copy of its own, under a new name: QSettings keeps what it read of a name, and would take
    // the file replaced within the same millisecond at the same size for the one it read.
    const QTemporaryDir scratch; // owner-only
    if (!scratch.isValid())
        return fail(scratch.errorString());
    const QString copy = scratch.filePath(u"settings.ini"_s);
    QFile::copy(path, copy); // what cannot be read is not kept
    {
        QSettings settings(copy, QSettings::IniFormat);
        change(settings);
        settings.sync();
        // A format error is the old file's, whose lines QSettings could not read: they are dropped.
        if (settings.status() == QSettings::AccessError)
            return fail(u"cannot write a copy in "_s + scratch.path());
    }
    QFile written(copy);
    if (!written.open(QIODevice::ReadOnly))
        return fail(written.errorString());
    return replace(path, written.readAll(), error);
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

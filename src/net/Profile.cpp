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

#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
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

// Said once per file and run: the file is read again at every use.
void refuse(const QString &path, const char *why)
{
    static QSet<QString> told;
    if (!told.contains(path)) {
        told.insert(path);
        qCWarning(lcNet) << "profile file" << path << "not read:" << why;
    }
}

QByteArray readUpTo(int fd, qint64 limit)
{
    QByteArray bytes;
    char chunk[16 * 1024];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, chunk, size_t(std::min<qint64>(sizeof chunk, limit - bytes.size())));
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

void setAside(const QString &path, qint64 size)
{
    const QString aside = path + u".too-large"_s;
    QFile::remove(aside);
    const bool moved = std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
    qCWarning(lcNet) << "profile file of" << size << "bytes set aside" << (moved ? "as" : "(failed):") << aside;
}

// The values of `path`'s file in a private copy, for QSettings, which would follow a link, wait
// on a FIFO or read a device without end.
bool withCopy(const QString &path, qint64 maxBytes, const std::function<void(QSettings &)> &use, QString *error)
{
    const QTemporaryDir scratch; // owner-only
    if (!scratch.isValid()) {
        *error = scratch.errorString();
        return false;
    }
    const QString copy = scratch.filePath(u"settings.ini"_s);
    if (const std::optional<QByteArray> bytes = Profile::read(path, maxBytes)) {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.flush()) {
            *error = file.errorString();
            return false;
        }
    }
    QSettings settings(copy, QSettings::IniFormat);
    use(settings);
    return true;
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

bool Profile::usable()
{
    const QString dir = folder();
    checkFolder(dir);
    return QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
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

std::optional<QByteArray> Profile::read(const QString &path, qint64 maxBytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            refuse(path, errno == ELOOP ? "it is a link" : std::strerror(errno));
        return std::nullopt;
    }
    struct stat info = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    QByteArray bytes;
    if (regular && info.st_size <= maxBytes)
        bytes = readUpTo(fd, maxBytes + 1); // a byte more than allowed tells a file that grew since
    ::close(fd);
    if (!regular) {
        refuse(path, "not a regular file");
        return std::nullopt;
    }
    if (info.st_size > maxBytes || bytes.size() > maxBytes) {
        setAside(path, std::max<qint64>(info.st_size, bytes.size()));
        return std::nullopt;
    }
    return bytes;
}

QVariantHash Profile::settings(const QString &path, qint64 maxBytes)
{
    QVariantHash values;
    QString error;
    const bool read = withCopy(
        path, maxBytes,
        [&values](QSettings &settings) {
            for (const QString &key : settings.allKeys())
                values.insert(key, settings.value(key));
        },
        &error);
    if (!read)
        qCWarning(lcNet) << "cannot read" << path << ":" << error;
    return values;
}

bool Profile::changeSettings(const QString &path, qint64 maxBytes, const std::function<void(QSettings &)> &change,
                             QString *error)
{
    QString why;
    QByteArray written;
    // A copy of its own, under a new name: QSettings keeps what it read of a name, and would take
    // the file replaced within the same millisecond at the same size for the one it read.
    const bool changed = withCopy(
        path, maxBytes,
        [&](QSettings &settings) {
            change(settings);
            settings.sync();
            // A format error is the old file's, whose lines QSettings could not read: they are dropped.
            if (settings.status() == QSettings::AccessError) {
                why = u"cannot write a private copy"_s;
                return;
            }
            QFile copy(settings.fileName());
            if (!copy.open(QIODevice::ReadOnly))
                why = copy.errorString();
            else
                written = copy.readAll();
        },
        &why);
    if (!changed || !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    return replace(path, written, error);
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

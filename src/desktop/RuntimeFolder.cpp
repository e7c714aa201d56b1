// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A folder of this user's that only this user can enter.
bool ownerOnly(const QString &dir)
{
    struct stat st = {};
    // lstat() does not follow links, so a symbolic link fails the directory test. The mask 077
    // covers group and others: mode 0700 passes, 0750 does not.
    return ::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0;
}
} // namespace

QString RuntimeFolder::path()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && ownerOnly(runtime))
        return runtime;
    const QString own = QDir::tempPath() + u"/velmora-"_s + QString::number(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    // The result of mkdir() is not needed: whether the folder is new, was there before or could
    // not be made, this test decides.
    return ownerOnly(own) ? own : QString();
}

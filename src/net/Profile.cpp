#include "Profile.h"

#include <QDir>
#include <QFile>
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
    if (!QDir(dir).exists()) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir + u'/' + name;
}

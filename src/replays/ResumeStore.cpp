// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResumeStore.h"

#include "Profile.h"
#include "ReplaysLog.h"

#include <QFile>
#include <QSettings>

#include <cmath>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A run killed between making the settings' lock file and writing its owner into it leaves an
// empty lock, which QSettings honours for 30 s: the window would freeze that long. Its maker holds
// a lock on it from the start, so an empty lock file that nobody holds is a dead run's. One run
// per profile: only an earlier run can have left one, so the store looks when it opens.
void dropDeadLock(const QString &file)
{
    const QByteArray lock = QFile::encodeName(file + u".lock"_s);
    const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        qCInfo(lcReplays) << "dropping the empty lock a stopped run left on the resume positions";
        ::unlink(lock.constData());
    }
    ::close(fd);
}

// One settings object for the run (a catalogue asks once a row), made again when the profile
// folder changes (tests). QSettings writes through QSaveFile: a temporary file, flushed to disk,
// renamed over the old one.
QSettings &settings()
{
    static std::unique_ptr<QSettings> s;
    const QString file = ResumeStore::file();
    if (!s || s->fileName() != file) {
        dropDeadLock(file);
        s = std::make_unique<QSettings>(file, QSettings::IniFormat);
        s->setAtomicSyncRequired(true);
    }
    return *s;
}

QString key(const QString &vid)
{
    return u"reprise." + vid;
}
} // namespace

QString ResumeStore::file()
{
    return Profile::file(u"resume.ini"_s);
}

double ResumeStore::position(const QString &vid)
{
    QSettings &s = settings();
    s.sync(); // another run of the program may have written meanwhile
    bool ok = false;
    const double seconds = s.value(key(vid)).toDouble(&ok);
    return ok && std::isfinite(seconds) ? seconds : 0;
}

void ResumeStore::save(const QString &vid, double seconds)
{
    if (!std::isfinite(seconds))
        return;
    QSettings &s = settings();
    s.setValue(key(vid), seconds);
    s.sync();
    if (s.status() != QSettings::NoError)
        qCWarning(lcReplays) << "cannot keep the resume position in" << s.fileName();
}

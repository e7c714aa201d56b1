// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResumeStore.h"

#include "Profile.h"
#include "ReplaysLog.h"

#include <QSettings>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// One settings object for the run (a catalogue asks once a row), made again when the profile
// folder changes (tests). QSettings writes through QSaveFile: a temporary file, flushed to disk,
// renamed over the old one.
QSettings &settings()
{
    static std::unique_ptr<QSettings> s;
    const QString file = ResumeStore::file();
    if (!s || s->fileName() != file) {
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeLabels.h"

#include "Clock.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

// Turns a time stamp into a label, by its distance from the clock in ago() and as a plain date and
// time in dayTime().
QString ago(qint64 ts)
{
    qint64 d = 0;
    // A difference too large for 64 bits counts as the future when ts is positive, else as the
    // distant past.
    if (__builtin_sub_overflow(Clock::instance().now(), ts, &d))
        d = ts > 0 ? -1 : std::numeric_limits<qint64>::max();
    // Negative differences, from stamps ahead of the clock, end here too.
    if (d < 60)
        return u"à l'instant"_s;
    // Division rounds down: 3599 s gives "59 min", 7199 s gives "1 h".
    if (d < 3600)
        return QString::number(d / 60) + u" min";
    if (d < 86400)
        return QString::number(d / 3600) + u" h";
    static const QLocale french(QLocale::French, QLocale::France);
    return french.toString(QDateTime::fromSecsSinceEpoch(ts).date(), u"d MMM");
}

QString dayTime(qint64 ts)
{
    return QDateTime::fromSecsSinceEpoch(ts).toString(u"dd/MM HH:mm");
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Graphemes.h"

#include <QTextBoundaryFinder>

// An empty name has no boundary to find, so `end` is not positive there.
QString Graphemes::initial(const QString &name)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return end <= 0 ? QString() : name.first(end).toUpper();
}

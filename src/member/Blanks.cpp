// SPDX-License-Identifier: GPL-3.0-or-later
#include "Blanks.h"

// Walks two indexes inwards until each meets something that is not blank: for " a " they stop at 1
// and 2. On nothing but blanks they meet, and the result is empty.
QString trimBlanks(const QString &text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

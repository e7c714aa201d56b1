// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApiError.h"

using namespace Qt::StringLiterals;

// Takes the first non-empty text among three body fields, or else a fixed sentence.
QString ApiError::text() const
{
    for (const char16_t *key : {u"message", u"msg", u"error"}) {
        const QString t = data[key].s();
        if (!t.isEmpty())
            return t;
    }
    return u"Réessaie dans un instant."_s;
}

#include "ApiError.h"

QString ApiError::text() const
{
    for (const char16_t *key : {u"message", u"msg", u"error"}) {
        const QString t = data[key].s();
        if (!t.isEmpty())
            return t;
    }
    return QStringLiteral("Réessaie dans un instant.");
}

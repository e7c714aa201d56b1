#include "Answer.h"

QString Answer::text() const
{
    if (error)
        return error->text();
    return QStringLiteral("Vérifie ta connexion, puis réessaie.");
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Answer.h"

#include <QDebug>

using namespace Qt::StringLiterals;

// Words a call's outcome for the member and for the logs, looking for a refusal first in both.
QString Answer::text() const
{
    if (error)
        return error->text();
    return u"Vérifie ta connexion, puis réessaie."_s;
}

QDebug operator<<(QDebug debug, const Answer &answer)
{
    // Restores the caller's spacing and quoting, which the branches below change.
    const QDebugStateSaver saver(debug);
    if (answer.error)
        debug.nospace().noquote() << "refused " << answer.error->code << " (HTTP " << answer.error->status << ')';
    else if (!answer.failure.isEmpty())
        debug.nospace().noquote() << "no answer: " << answer.failure;
    else
        debug << "ok";
    return debug;
}

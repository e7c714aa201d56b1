// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplaysLog.h"

#include "Answer.h"

// Defines the replays log category, on from info upwards, and logs a failed call, a service
// refusal before a transport reason.
Q_LOGGING_CATEGORY(lcReplays, "velmora.replays", QtInfoMsg)

void logFailure(const QString &what, const Answer &answer)
{
    if (answer.error)
        qCInfo(lcReplays).noquote() << what << "refused:" << answer.error->code << answer.error->status;
    else
        qCInfo(lcReplays).noquote() << what << "failed:" << answer.failure;
}

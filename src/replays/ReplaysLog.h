// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

struct Answer;

// The replays and recordings area: refusals and failures where they become a French sentence.
Q_DECLARE_LOGGING_CATEGORY(lcReplays)

// Logs why a call of `what` failed: the service's code and status, or the transport's reason. (A
// function of its own: GCC 12 cannot compile the logging macros inside a coroutine.)
void logFailure(const QString &what, const Answer &answer);

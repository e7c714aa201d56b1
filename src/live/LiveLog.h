// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The developer messages of the live page (velmora.live): refusals and failures behind its messages.
// Never a cookie, a token or a form body.
Q_DECLARE_LOGGING_CATEGORY(lcLive)

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The developer messages of the player (velmora.player): what libmpv refused or failed on.
// Never a cookie, a token or a form body.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The developer messages of the program's shell (velmora.app): start-up, the member's reload.
// Never a cookie, a token or a form body.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The developer messages of the desktop integration (velmora.desktop): the session bus and what it
// offers or lacks, the one-window rule, the window's place. Never a cookie, a token or a member's text.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

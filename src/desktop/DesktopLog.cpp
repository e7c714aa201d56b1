// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopLog.h"

// Defines the desktop code's log category, with debug messages off by default.
Q_LOGGING_CATEGORY(lcDesktop, "velmora.desktop", QtInfoMsg)

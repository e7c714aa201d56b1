// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppLog.h"

// Defines the shell's log category; debug messages stay off by default.
Q_LOGGING_CATEGORY(lcApp, "velmora.app", QtInfoMsg)

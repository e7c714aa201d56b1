// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerLog.h"

// Defines the player's log category; debug messages are off by default.
Q_LOGGING_CATEGORY(lcPlayer, "velmora.player", QtInfoMsg)

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatLog.h"

// Defines the chat's logging category, with debug messages off by default.
Q_LOGGING_CATEGORY(lcChat, "velmora.chat", QtInfoMsg)

// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetLog.h"

// By default debug messages are dropped; info and above are written.
Q_LOGGING_CATEGORY(lcNet, "velmora.net", QtInfoMsg)

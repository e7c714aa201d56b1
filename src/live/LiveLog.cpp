// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveLog.h"

// Info is the lowest level enabled by default, so debug messages stay off.
Q_LOGGING_CATEGORY(lcLive, "velmora.live", QtInfoMsg)

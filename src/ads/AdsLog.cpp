// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdsLog.h"

// Defines the ad breaks' log category, with debug messages off by default.
Q_LOGGING_CATEGORY(lcAds, "velmora.ads", QtInfoMsg)

// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemberLog.h"

// Defines the category that the models' qCInfo(lcMember) lines write to; by default info and above
// are logged, debug is not.
Q_LOGGING_CATEGORY(lcMember, "velmora.member", QtInfoMsg)

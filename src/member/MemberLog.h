// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The member space's developer messages: refusals and transport failures as they become sentences.
Q_DECLARE_LOGGING_CATEGORY(lcMember)

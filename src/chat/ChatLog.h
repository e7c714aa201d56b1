// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The chat's developer messages (velmora.chat): refused actions, failed calls, the socket's ends.
// Never a cookie, a token or a message body.
Q_DECLARE_LOGGING_CATEGORY(lcChat)

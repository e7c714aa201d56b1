// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The developer messages of the service client (velmora.net): calls without an answer, the cookie file.
// Never a cookie, a token or a form body.
Q_DECLARE_LOGGING_CATEGORY(lcNet)

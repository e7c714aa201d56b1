// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The developer messages of ad breaks (velmora.ads): ads given up, and why.
// Never a cookie, a token or a form body.
Q_DECLARE_LOGGING_CATEGORY(lcAds)

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"

// The service answered but refused the call.
struct ApiError
{
    QString code; // the body's "error", or "http_" and the status when it has none
    qint64 status = 0;
    J data; // the whole decoded body; absent when it was not JSON

    // The French sentence shown to the member.
    QString text() const;
};

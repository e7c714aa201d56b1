// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ApiError.h"

#include <optional>

class QDebug;

// How a service call ended: with a value, with a refusal of the service, or without an answer
// (no connection, time-out, cancelled, unreadable photo, invalid address).
struct Answer
{
    J json;                        // the decoded answer; may be absent on success
    std::optional<ApiError> error; // the service refused
    QString failure;               // why no answer came; for logs, never shown to the member

    static Answer of(const J &json) { return {json, std::nullopt, {}}; }
    static Answer refused(const ApiError &e) { return {{}, e, {}}; }
    static Answer failed(const QString &why) { return {{}, std::nullopt, why}; }

    bool ok() const { return !error && failure.isEmpty(); }
    // The French line a screen shows for a failed call.
    QString text() const;
};

// For developer logs: "refused CODE (HTTP STATUS)", "no answer: WHY" or "ok"; never the answer's data.
QDebug operator<<(QDebug debug, const Answer &answer);

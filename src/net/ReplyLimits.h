// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QNetworkReply;

// Bounds on one reply beside Qt's inactivity time-out, which a server restarts with every byte it
// drips: a deadline for the whole transfer, on the program's clock, and a cap on the body, checked
// as the bytes arrive so that an endless answer never fills memory. A reply that crosses one is
// aborted, and breach() says which.
class ReplyLimits
{
public:
    ReplyLimits() = delete;

    static void apply(QNetworkReply *reply, qint64 deadlineMs, qint64 maxBody);
    // Why the reply was cut short ("timed out", "answer over N bytes"); empty when it was not.
    static QString breach(const QNetworkReply *reply);
    // How many replies are under way with a deadline on the clock: a test that steps the clock by
    // hand waits for none, so that a step meant for a model's own wait ends no call.
    static int underWay();
};

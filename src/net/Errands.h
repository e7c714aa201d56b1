// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Calls a screen leaves behind when it goes: the member's last action, already confirmed on screen,
// is sent all the same, owned by no screen. When the program ends, finish() gives the ones on their
// way a bounded time to be answered.
class Errands
{
public:
    static constexpr int finishMs = 3000;

    // Sends the call as Site::api does; its answer is only logged.
    static void send(const QString &path, const QByteArray &body, const QString &type);
    // Waits, up to ms, for every call sent to end; true when none is left.
    static bool finish(int ms = finishMs);
};

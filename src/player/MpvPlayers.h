// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Video.h"

#include <functional>

struct mpv_handle;
struct mpv_event_log_message;

// libmpv's players: made with the program's settings, and made and ended on worker threads, since
// both wait for libmpv's core, never on the GUI thread. The workers outlive the program's objects
// and wait for the last players to end at exit.
class MpvPlayers
{
public:
    MpvPlayers() = delete;

    // While held, the makers given to start() wait for release(). GUI thread only.
    static void hold();
    static void release();
    // Runs `make` on a worker (it calls make()), now or once released.
    static void start(std::function<void()> make);
    // A new player for `output`; null when libmpv cannot start. On a worker only.
    static mpv_handle *make(Video::Output output);
    // Ends the player on a worker.
    static void end(mpv_handle *mpv);
    // A warning or error of a player, into the player's category.
    static void log(const mpv_event_log_message &message);
};

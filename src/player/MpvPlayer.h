// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Video.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

struct mpv_handle;
struct mpv_event;

// The libmpv player of one owner: made on a worker (MpvPlayers), handed over to the GUI thread,
// where its events are read as they come. Its end stops it; it ends on a worker once the last
// renderer holding it lets go.
class MpvPlayer : public QObject
{
    Q_OBJECT

public:
    // `made` runs once the player exists, or once libmpv could not start (get() stays null);
    // `events` gets each of its events. Both run on the GUI thread; `events` may destroy this.
    MpvPlayer(Video::Output output, std::function<void()> made, std::function<void(const mpv_event &)> events);
    ~MpvPlayer() override;

    mpv_handle *get() const { return m_mpv.get(); }
    std::shared_ptr<mpv_handle> shared() const { return m_mpv; }

private:
    struct Handoff;

    void adopt();
    void drain();

    std::shared_ptr<Handoff> m_handoff;
    std::shared_ptr<mpv_handle> m_mpv;
    std::atomic<bool> m_drainQueued = false;
    std::function<void()> m_made;
    std::function<void(const mpv_event &)> m_events;
};

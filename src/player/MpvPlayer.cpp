// SPDX-License-Identifier: GPL-3.0-or-later
#include "MpvPlayer.h"

#include "MpvCalls.h"
#include "MpvPlayers.h"

#include <QMutex>
#include <QPointer>

#include <mpv/client.h>

#include <utility>

// Carries the player from the worker that makes it to its owner, or ends it when the owner went first.
struct MpvPlayer::Handoff
{
    QMutex lock;
    MpvPlayer *owner = nullptr; // null once the owner is gone
    mpv_handle *made = nullptr;
};

MpvPlayer::MpvPlayer(Video::Output output, std::function<void()> made, std::function<void(const mpv_event &)> events)
    : m_handoff(std::make_shared<Handoff>()), m_made(std::move(made)), m_events(std::move(events))
{
    m_handoff->owner = this;
    MpvPlayers::start([handoff = m_handoff, output] {
        mpv_handle *mpv = MpvPlayers::make(output);
        QMutexLocker locker(&handoff->lock);
        if (!handoff->owner) {
            locker.unlock();
            if (mpv)
                mpv_terminate_destroy(mpv);
            return;
        }
        handoff->made = mpv;
        QMetaObject::invokeMethod(handoff->owner, &MpvPlayer::adopt, Qt::QueuedConnection);
    });
}

MpvPlayer::~MpvPlayer()
{
    {
        QMutexLocker locker(&m_handoff->lock);
        m_handoff->owner = nullptr;
        if (m_handoff->made && !m_mpv)
            MpvPlayers::end(m_handoff->made);
        m_handoff->made = nullptr;
    }
    if (m_mpv) {
        // Returns once no wakeup call runs any more; a surface's renderer may keep the player a
        // little longer, silent: it ends when the last of them lets go.
        mpv_set_wakeup_callback(m_mpv.get(), nullptr, nullptr);
        MpvCalls::command(m_mpv.get(), {"stop"});
    }
}

void MpvPlayer::adopt()
{
    mpv_handle *mpv = nullptr;
    {
        QMutexLocker locker(&m_handoff->lock);
        std::swap(mpv, m_handoff->made);
    }
    if (mpv) {
        m_mpv = std::shared_ptr<mpv_handle>(mpv, MpvPlayers::end);
        mpv_set_wakeup_callback(
            mpv,
            [](void *self) {
                // libmpv's thread: only a queued call, and one at a time.
                auto *player = static_cast<MpvPlayer *>(self);
                if (!player->m_drainQueued.exchange(true))
                    QMetaObject::invokeMethod(player, &MpvPlayer::drain, Qt::QueuedConnection);
            },
            this);
    }
    m_made();
}

void MpvPlayer::drain()
{
    m_drainQueued = false;
    const QPointer<MpvPlayer> self(this);
    while (self && m_mpv) {
        const mpv_event *event = mpv_wait_event(m_mpv.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        // A copy: the owner may end with this player while it handles the event.
        if (const auto events = m_events)
            events(*event);
    }
}

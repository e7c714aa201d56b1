// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tasks.h"

#include <QCoroTask>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <map>

#include <functional>

// The program's one source of "now" and of sleeps, so that tests and demos can run time faster
// (VELMORA_TIME_SCALE, or setScale) or step it by hand (setManual, advance) without touching the
// periods in the code. "Now" follows the wall clock, which goes on while the machine sleeps and
// follows its corrections; sleeps and deadlines run on monotonic time, which never jumps. Media
// playback is not on this clock.
class Clock : public QObject
{
    Q_OBJECT
public:
    static Clock &instance();

    qint64 nowMs() const;                         // the wall clock's time, ms since 1970
    qint64 now() const { return nowMs() / 1000; } // whole seconds since 1970
    // Time for measuring periods (a call's deadline): steady, scaled, unrelated to the date.
    qint64 monotonicMs() const;

    void setScale(double scale);
    void setManual(qint64 startMs);
    void advance(qint64 ms); // manual clock only: runs every sleep that falls due, in order
    // Where the wall clock's time comes from (tests stand in for a machine that slept).
    void setWallSource(std::function<qint64()> msSinceEpoch);
    // When the earliest sleep ends, on this clock; -1 while nothing sleeps.
    qint64 nextWakeMs() const { return m_sleeps.empty() ? -1 : m_sleeps.begin()->first; }
    // How many sleeps wait on this clock: a test steps it once every loop it drives is asleep.
    qsizetype sleeping() const { return qsizetype(m_sleeps.size()); }

    // co_await Clock::instance().sleep(ms, token): true when the time passed, false when the
    // token's owner stopped first (then the sleep ends at once).
    QCoro::Task<bool> sleep(qint64 ms, Tasks::Token token = {});

private:
    // One suspended sleep. It stays put in sleep()'s own frame and is awaited through a plain
    // pointer: GCC 12 copies awaiters, even named ones, and a copied registration would dangle.
    class Wait
    {
    public:
        Wait(Clock &clock, qint64 ms, const Tasks::Token &token);
        Wait(const Wait &) = delete;
        Wait &operator=(const Wait &) = delete;
        ~Wait();

        struct Awaiter
        {
            Wait *wait;
            bool await_ready() const { return false; }
            void await_suspend(std::coroutine_handle<> handle) const { wait->suspend(handle); }
            void await_resume() const { }
        };

    private:
        friend class Clock;
        void suspend(std::coroutine_handle<> handle);
        void wake();
        Clock &m_clock;
        qint64 m_ms;
        Tasks::Token m_token;
        std::coroutine_handle<> m_handle;
        QMetaObject::Connection m_cancel;
        std::multimap<qint64, Wait *>::iterator m_entry;
        bool m_waiting = false;
    };

    Clock();
    void schedule();
    void fireDue();
    void remove(Wait *w);

    double m_scale = 1.0;
    bool m_manual = false;
    qint64 m_manualNow = 0;
    std::function<qint64()> m_wall;
    qint64 m_wallStart = 0;  // "now" at the last change of scale
    qint64 m_wallAnchor = 0; // the wall clock's own time then
    qint64 m_monotonicStart = 0;
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    std::multimap<qint64, Wait *> m_sleeps;
};

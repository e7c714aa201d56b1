#pragma once

#include "Tasks.h"

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <coroutine>
#include <map>

// The program's one source of "now" and of sleeps, so that tests and demos can run time faster
// (VELMORA_TIME_SCALE, or setScale) or step it by hand (setManual, advance) without touching the
// periods in the code. Media playback is not on this clock.
class Clock : public QObject
{
    Q_OBJECT
public:
    static Clock &instance();

    qint64 nowMs() const;
    qint64 now() const { return nowMs() / 1000; } // whole seconds since 1970

    void setScale(double scale);
    void setManual(qint64 startMs);
    void advance(qint64 ms); // manual clock only: runs every sleep that falls due, in order

    class Sleep
    {
    public:
        Sleep(Clock &clock, qint64 ms, Tasks::Token token);
        Sleep(Sleep &&) = default; // only before it is awaited
        Sleep(const Sleep &) = delete;
        Sleep &operator=(const Sleep &) = delete;
        ~Sleep();
        bool await_ready() const { return !m_token.live() || m_ms <= 0; }
        void await_suspend(std::coroutine_handle<> handle);
        bool await_resume() const { return m_token.live(); } // false: cancelled

    private:
        friend class Clock;
        void wake();
        Clock &m_clock;
        qint64 m_ms;
        Tasks::Token m_token;
        std::coroutine_handle<> m_handle;
        QMetaObject::Connection m_cancel;
        std::multimap<qint64, Sleep *>::iterator m_entry;
        bool m_waiting = false;
    };

    // co_await Clock::instance().sleep(ms, token): true when the time passed, false when the
    // token's owner stopped first (then the sleep ends at once).
    Sleep sleep(qint64 ms, Tasks::Token token = {}) { return Sleep(*this, ms, std::move(token)); }

private:
    Clock();
    void schedule();
    void fireDue();
    void remove(Sleep *s);

    double m_scale = 1.0;
    bool m_manual = false;
    qint64 m_manualNow = 0;
    qint64 m_wallStart = 0;
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    std::multimap<qint64, Sleep *> m_sleeps;
};

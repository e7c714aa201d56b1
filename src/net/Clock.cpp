// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"

#include <QDateTime>

#include <cmath>

// Gives the program its time, real, scaled or moved by hand, and lets coroutines sleep on it.
// Sleeps wait in m_sleeps in order of their due monotonic time, with one timer set for the first.
// fireDue or advance wakes those that are due, and a token's stop wakes its own early; wake takes
// the entry out and resumes the coroutine.
Clock &Clock::instance()
{
    static Clock clock;
    return clock;
}

Clock::Clock() : m_wall(&QDateTime::currentMSecsSinceEpoch)
{
    // Monotonic time starts at the date only so that both read alike in logs.
    m_wallStart = m_wallAnchor = m_monotonicStart = m_wall();
    m_elapsed.start();
    bool ok = false;
    const double scale = qEnvironmentVariable("VELMORA_TIME_SCALE").toDouble(&ok);
    if (ok && scale > 0 && std::isfinite(scale))
        m_scale = scale;
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Clock::fireDue);
}

qint64 Clock::nowMs() const
{
    if (m_manual)
        return m_manualNow;
    return m_wallStart + qint64(double(m_wall() - m_wallAnchor) * m_scale);
}

qint64 Clock::monotonicMs() const
{
    if (m_manual)
        return m_manualNow;
    return m_monotonicStart + qint64(double(m_elapsed.elapsed()) * m_scale);
}

void Clock::setScale(double scale)
{
    // Written as a negation so that NaN is turned away too.
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    // Keep both times continuous across the change.
    m_wallStart = nowMs();
    m_wallAnchor = m_wall();
    m_monotonicStart = monotonicMs();
    m_elapsed.restart();
    // The scale changes last, as both readings above need the old one. Due times stay as they are,
    // so the timer is set again: 10,000 ms left at scale 2 take 5,000 real ones.
    m_scale = scale;
    schedule();
}

void Clock::setWallSource(std::function<qint64()> msSinceEpoch)
{
    m_wallStart = nowMs();
    m_wall = std::move(msSinceEpoch);
    m_wallAnchor = m_wall();
}

void Clock::setManual(qint64 startMs)
{
    m_manual = true;
    m_manualNow = startMs;
    m_timer.stop();
}

void Clock::advance(qint64 ms)
{
    Q_ASSERT(m_manual);
    const qint64 target = m_manualNow + ms;
    while (!m_sleeps.empty() && m_sleeps.begin()->first <= target) {
        // Time stops at each due moment, so a loop sleeping 10 ms, advanced by 25 from 0, wakes at
        // 10 and 20. The maximum keeps an overdue sleep from turning time back.
        m_manualNow = std::max(m_manualNow, m_sleeps.begin()->first);
        m_sleeps.begin()->second->wake();
    }
    m_manualNow = target;
}

void Clock::schedule()
{
    if (m_manual || m_sleeps.empty()) {
        m_timer.stop();
        return;
    }
    const qint64 wait = m_sleeps.begin()->first - monotonicMs();
    // Rounded up so as not to fire early: 15 ms at scale 2 wait 8. Past a day the timer fires with
    // nothing due, and fireDue sets it again.
    m_timer.start(int(std::clamp<double>(std::ceil(double(wait) / m_scale), 0, 24 * 3600 * 1000)));
}

void Clock::fireDue()
{
    while (!m_sleeps.empty() && m_sleeps.begin()->first <= monotonicMs())
        m_sleeps.begin()->second->wake();
    schedule();
}

void Clock::remove(Wait *w)
{
    // Compared before the erase, which makes the iterator invalid.
    const bool first = m_sleeps.begin() == w->m_entry;
    m_sleeps.erase(w->m_entry);
    if (first)
        schedule();
}

QCoro::Task<bool> Clock::sleep(qint64 ms, Tasks::Token token)
{
    if (token.live() && ms > 0) {
        Wait wait(*this, ms, token);
        co_await Wait::Awaiter{&wait};
    }
    co_return token.live();
}

Clock::Wait::Wait(Clock &clock, qint64 ms, const Tasks::Token &token) : m_clock(clock), m_ms(ms), m_token(token)
{
}

Clock::Wait::~Wait()
{
    // A coroutine frame destroyed while suspended here must not stay in the clock.
    if (m_waiting) {
        QObject::disconnect(m_cancel);
        m_clock.remove(this);
    }
}

void Clock::Wait::suspend(std::coroutine_handle<> handle)
{
    m_handle = handle;
    m_waiting = true;
    m_entry = m_clock.m_sleeps.emplace(m_clock.monotonicMs() + m_ms, this);
    if (Tasks *tasks = m_token.tasks())
        m_cancel = QObject::connect(tasks, &Tasks::stopped, [this] { wake(); });
    if (m_entry == m_clock.m_sleeps.begin())
        m_clock.schedule();
}

void Clock::Wait::wake()
{
    if (!m_waiting)
        return;
    // Cleared before the resume, so that neither a second wake nor the destructor removes the
    // entry again.
    m_waiting = false;
    QObject::disconnect(m_cancel);
    m_clock.remove(this);
    // This stays last: the resumed coroutine may destroy this Wait before the call returns.
    m_handle.resume();
}

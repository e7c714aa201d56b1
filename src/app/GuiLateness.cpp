// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiLateness.h"

#include "AppLog.h"

#include <ctime>

using namespace std::chrono_literals;

namespace {
// Measures how late a timer fires and how much CPU time its thread used meanwhile. arm() notes
// both clocks and starts a single shot; fired() compares them, keeps the worst firing of the
// period, reports it once the period is over and arms again. arm() and fired() have to run on the
// same thread, because threadCpuMs() reads the clock of whichever thread calls it.
qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}
} // namespace

GuiLateness::GuiLateness(std::chrono::milliseconds tick, std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), m_tick(tick), m_period(period)
{
    // Armed anew at each firing, so that one late firing is not made up by an early next one.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &GuiLateness::fired);
    m_sinceReport.start();
    arm();
}

std::optional<std::chrono::seconds> GuiLateness::askedPeriod(const QByteArray &value)
{
    bool ok = false;
    const int seconds = value.toInt(&ok);
    if (!ok || seconds <= 0)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

void GuiLateness::startIfAsked(QObject *parent)
{
    const QByteArray value = qgetenv("VELMORA_GUI_LATENESS");
    if (value.isEmpty())
        return;
    const std::optional<std::chrono::seconds> period = askedPeriod(value);
    if (!period) {
        qCWarning(lcApp) << "VELMORA_GUI_LATENESS wants a number of seconds, not" << value;
        return;
    }
    // The pointer is not kept: the probe belongs to its parent, which deletes it.
    new GuiLateness(50ms, *period, parent);
}

void GuiLateness::arm()
{
    m_sinceArmed.start();
    m_cpuArmedMs = threadCpuMs();
    m_timer.start(m_tick);
}

void GuiLateness::fired()
{
    // With a 50 ms tick, a firing after 80 ms is 30 ms late. The worst starts at 0, so a firing on
    // time records nothing.
    if (const qint64 late = m_sinceArmed.elapsed() - qint64(m_tick.count()); late > m_worstMs) {
        m_worstMs = late;
        m_worstBusyMs = threadCpuMs() - m_cpuArmedMs;
    }
    // Checked only when the timer fires, so a stall can stretch the period; the log therefore
    // gives the time really elapsed.
    if (m_sinceReport.elapsed() >= m_period.count()) {
        qCInfo(lcApp, "GUI thread: worst lateness %lld ms (busy %lld ms of it) over %lld ms", m_worstMs, m_worstBusyMs,
               m_sinceReport.elapsed());
        Q_EMIT reported(m_worstMs, m_worstBusyMs);
        m_worstMs = m_worstBusyMs = 0;
        m_sinceReport.restart();
    }
    // Comes last, so that the time spent on the report does not count as lateness of the next
    // firing.
    arm();
}

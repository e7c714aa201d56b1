// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

// How late the GUI thread serves its events: a short timer notes by how much each firing came after
// it was due, and once a period the worst of them goes to the log (velmora.app), with the CPU time the
// thread spent meanwhile: a stall it was busy through is the program's, one it spent waiting is the
// machine's. Off, and costing nothing, unless VELMORA_GUI_LATENESS gives the period in seconds: the
// soak benchmark reads these lines. Real time, not the program's clock: it measures the machine.
class GuiLateness : public QObject
{
    Q_OBJECT

public:
    GuiLateness(std::chrono::milliseconds tick, std::chrono::milliseconds period, QObject *parent = nullptr);

    // The period VELMORA_GUI_LATENESS asks for (a whole number of seconds above 0), or none.
    static std::optional<std::chrono::seconds> askedPeriod(const QByteArray &value);
    // Starts a probe under PARENT when the environment asks for one.
    static void startIfAsked(QObject *parent);

Q_SIGNALS:
    void reported(qint64 worstMs, qint64 busyMs);

private:
    void arm();
    void fired();

    const std::chrono::milliseconds m_tick;
    const std::chrono::milliseconds m_period;
    QTimer m_timer;
    QElapsedTimer m_sinceArmed;
    QElapsedTimer m_sinceReport;
    qint64 m_cpuArmedMs = 0; // the thread's CPU time when the timer was armed
    qint64 m_worstMs = 0;
    qint64 m_worstBusyMs = 0; // the thread's CPU time between arming and the worst firing
};

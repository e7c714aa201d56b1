// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

// Keeps the screen saver and screen blanking off while the shown video plays, through the desktop's
// org.freedesktop.ScreenSaver Inhibit and UnInhibit on the session bus, and lets them go when it
// pauses or stops. A desktop without that service is told once in the log; playback goes on.
class ScreenSaverHold : public QObject
{
    Q_OBJECT

public:
    explicit ScreenSaverHold(QDBusConnection bus, QObject *parent = nullptr);
    ~ScreenSaverHold() override;

    bool held() const { return m_cookie.has_value() || m_asking; }

private:
    void follow();
    void hold();
    void release();

    QDBusConnection m_bus;
    std::optional<uint> m_cookie; // the desktop's answer to Inhibit
    bool m_asking = false;        // an Inhibit is under way
    bool m_wanted = false;        // the video plays
    bool m_toldAbsent = false;
};

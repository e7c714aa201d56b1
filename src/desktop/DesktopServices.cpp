// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopServices.h"

#include "Notifier.h"

#ifdef VELMORA_DBUS
#include "DesktopAlerts.h"
#include "MediaPanel.h"
#include "ScreenSaverHold.h"
#endif

// Builds the desktop integrations on one session bus connection and passes alerts on to the
// notifier. Without D-Bus the three pointers stay null, so tell() drops the alert.
DesktopServices::DesktopServices(Window window, QObject *parent) : QObject(parent)
{
#ifdef VELMORA_DBUS
    const QDBusConnection bus = QDBusConnection::sessionBus();
    m_mediaKeys = std::make_unique<MediaPanel>(bus, std::move(window.raise));
    m_screenSaver = std::make_unique<ScreenSaverHold>(bus);
    m_notifier = std::make_unique<DesktopAlerts>(bus, std::move(window.active), std::move(window.open));
#else
    Q_UNUSED(window) // built without D-Bus: this desktop offers the window nothing
#endif
}

// Defined here, where Notifier is a complete type, as its unique_ptr needs to delete it.
DesktopServices::~DesktopServices() = default;

void DesktopServices::tell(const UnreadAlert &alert)
{
    if (m_notifier)
        m_notifier->tell(alert);
}

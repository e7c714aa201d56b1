// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "UnreadAlert.h"

// Tells the desktop what arrived while the member looked elsewhere, in the desktop's own
// notifications; clicking one hands it back to the window. One implementation per desktop
// (DesktopAlerts: org.freedesktop.Notifications over D-Bus).
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void tell(const UnreadAlert &alert) = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "UnreadAlert.h"

#include <QObject>

#include <functional>
#include <memory>

class Notifier;

// The window's one door to what only a desktop offers: media keys and the media panel, holding the
// screen saver off while a video plays (both follow ShownMedia by themselves), and notifications of
// what arrived. Each comes from the desktop's implementation (D-Bus on a Linux desktop); a build
// without one (-DVELMORA_DBUS=OFF) goes without them, and nothing else changes.
class DesktopServices : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        std::function<void()> raise;                   // brings the window to the front
        std::function<bool()> active;                  // the member is looking at the window
        std::function<void(const UnreadAlert &)> open; // a notification was clicked
    };

    explicit DesktopServices(Window window, QObject *parent = nullptr);
    ~DesktopServices() override;

    // Shown as a desktop notification, where the desktop has them.
    void tell(const UnreadAlert &alert);

private:
    // In this order, as the window held them.
    std::unique_ptr<QObject> m_mediaKeys;
    std::unique_ptr<QObject> m_screenSaver;
    std::unique_ptr<Notifier> m_notifier;
};

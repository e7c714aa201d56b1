// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

// Tells the desktop what arrived while the window was not the active one, through the session
// bus's org.freedesktop.Notifications, with the program's icon and desktop entry; one notification
// per conversation, ticket or notification at a time (a later one replaces it). Clicking one hands
// it back (open). Only the latest few are remembered, and only a few calls are on their way at
// once. A desktop without that service is told once in the log; nothing else changes.
class DesktopAlerts : public QObject, public Notifier
{
    Q_OBJECT

public:
    DesktopAlerts(QDBusConnection bus, std::function<bool()> windowActive,
                  std::function<void(const UnreadAlert &)> open, QObject *parent = nullptr);

    // Shown unless the window is active or the member turned desktop notifications off.
    void tell(const UnreadAlert &alert) override;
    // The desktop said it reads a notification's text as markup.
    bool readsMarkup() const { return m_markup; }

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void closed(uint id, uint reason);

private:
    void askCapabilities();
    void send(const UnreadAlert &alert);
    void remember(const UnreadAlert &alert, uint id);

    QDBusConnection m_bus;
    std::function<bool()> m_windowActive;
    std::function<void(const UnreadAlert &)> m_open;
    QHash<QString, uint> m_ids;         // alert key -> the desktop's id of its notification
    QHash<uint, UnreadAlert> m_shown;   // the desktop's id -> what it says
    QStringList m_order;                // the keys of m_ids, oldest first
    QSet<QString> m_asking;             // keys whose notification is on its way
    QHash<QString, UnreadAlert> m_next; // what replaces it once the desktop has given its id
    bool m_markup = false;              // the desktop reads the body as markup: escape it
    bool m_toldAbsent = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>

#include <memory>

class AppState;
class ChatAlerts;
class DesktopServices;
class QQmlApplicationEngine;
class QQuickWindow;
class SiteImages;
class UnreadCounts;

// The window program: one window whose root view follows the shared AppState.
class VelmoraApp
{
public:
    static int main(int argc, char **argv);

    VelmoraApp();
    ~VelmoraApp();

private:
    bool show();
    // Brings the window to the front, for a later start on the same profile.
    void raise();
    QQuickWindow *window() const;
    QCoro::Task<int> snap(QString dir);

    std::unique_ptr<AppState> m_app;
    std::unique_ptr<UnreadCounts> m_unread;
    std::unique_ptr<SiteImages> m_images; // outlives the engine that loads through it
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<DesktopServices> m_desktop;
    std::unique_ptr<ChatAlerts> m_chatAlerts;
};

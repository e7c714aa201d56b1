// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowMemory.h"

#include "DesktopLog.h"
#include "Profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
// How much of the window must show on a screen for its place to be kept as it is.
constexpr int minVisible = 120;
} // namespace

WindowMemory::WindowMemory(QString file) : m_file(std::move(file))
{
}

void WindowMemory::restore(QWindow *window) const
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    if (const QRect placed = place(screens); placed.isValid())
        window->setGeometry(placed);
    if (maximized())
        window->setWindowStates(Qt::WindowMaximized);
}

QRect WindowMemory::place(const QList<QRect> &screens) const
{
    const QRect saved = Profile::settings(m_file, maxBytes).value(u"window/geometry"_s).toRect();
    return saved.isValid() ? onScreen(saved, screens) : QRect();
}

bool WindowMemory::maximized() const
{
    return Profile::settings(m_file, maxBytes).value(u"window/maximized"_s).toBool();
}

void WindowMemory::save(const QWindow *window) const
{
    const bool maximized = window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const QRect geometry = window->geometry();
    QString error;
    const bool saved = Profile::changeSettings(
        m_file, maxBytes,
        [&](QSettings &settings) {
            settings.setValue(u"window/maximized"_s, maximized);
            // A maximised window keeps the place it had before, to come back to.
            if (!maximized)
                settings.setValue(u"window/geometry"_s, geometry);
        },
        &error);
    if (!saved)
        qCWarning(lcDesktop) << "cannot keep the window's place in" << m_file << ":" << error;
}

QRect WindowMemory::onScreen(const QRect &saved, const QList<QRect> &screens)
{
    // Where it shows, it keeps its place but is no larger than that screen: a file that says
    // 60000×60000 would otherwise make a window of gigabytes.
    for (const QRect &screen : screens) {
        const QRect shown = screen.intersected(saved);
        if (shown.width() >= minVisible && shown.height() >= minVisible)
            return QRect(saved.topLeft(), saved.size().boundedTo(screen.size()));
    }
    if (screens.isEmpty())
        return saved;
    const QRect primary = screens.front();
    QRect placed(QPoint(), saved.size().boundedTo(primary.size()));
    placed.moveCenter(primary.center());
    return placed;
}

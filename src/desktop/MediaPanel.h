// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

// What the desktop's media panel and the keyboard's media keys reach over the session bus (MPRIS 2,
// at /org/mpris/MediaPlayer2): the shown video's title, whether it is live, its picture, its state,
// and play, pause and stop. Its name is org.mpris.MediaPlayer2.velmora, or, when another window
// (on another profile) holds that, the same with ".instance" and the process id.
class MediaPanel : public QObject
{
    Q_OBJECT

public:
    // `raise` brings the window to the front. Without a session bus it logs once and does nothing.
    MediaPanel(QDBusConnection bus, std::function<void()> raise, QObject *parent = nullptr);
    ~MediaPanel() override;

    QString serviceName() const { return m_name; }
    void raise() const;

private:
    void announce();

    QDBusConnection m_bus;
    std::function<void()> m_raise;
    QString m_name;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <functional>

// The demo's crowd: a few members saying stock lines at a set pace, handed to `say` one message at a
// time. The pace is kept against a clock, so that thousands a second stay exact.
class ChatBot : public QObject
{
    Q_OBJECT
public:
    explicit ChatBot(std::function<void(const QJsonObject &message)> say, QObject *parent = nullptr);

    // Messages per second from now on; 0 stops the crowd.
    void setRate(double perSecond);
    // Member `member`'s message saying line `line`, as the demo's opening lays them out.
    static QJsonObject message(int member, int line);
    static QString line(int line);

private:
    void tick();

    std::function<void(const QJsonObject &)> m_say;
    double m_rate = 0;
    qint64 m_sent = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

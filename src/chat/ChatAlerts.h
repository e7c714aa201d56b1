// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tasks.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

// The chat's messages that call the member (a mention, a watched word with its notification on),
// for the desktop, within bounds: the first few of a minute are told one by one, the rest of that
// minute in one summary at its end. Nothing is told, or counted, while `quiet` says so (the window
// is the active one, or desktop notifications are off). The program makes one (instance()).
class ChatAlerts : public QObject
{
    Q_OBJECT
public:
    static constexpr int toldPerMinute = 3;
    static constexpr qint64 minuteMs = 60'000;

    explicit ChatAlerts(std::function<bool()> quiet, QObject *parent = nullptr);
    ~ChatAlerts() override;
    // The program's one; none in a test that made none.
    static ChatAlerts *instance() { return s_instance; }

    void call(qint64 id, const QString &title, const QString &body);

Q_SIGNALS:
    // One notification: a later one with the same key replaces it.
    void told(const QString &key, const QString &title, const QString &body);

private:
    QCoro::Task<> endMinute(Tasks::Token token);

    static ChatAlerts *s_instance;
    std::function<bool()> m_quiet;
    bool m_counting = false; // a minute runs since the first call told
    int m_told = 0;
    qint64 m_more = 0;
    Tasks m_life{this};
};

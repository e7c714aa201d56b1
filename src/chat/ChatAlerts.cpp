// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatAlerts.h"

#include "Clock.h"

#include <coroutine>

using namespace Qt::StringLiterals;

// Limits chat notifications per minute: call() emits the first ones at once and counts the rest,
// which endMinute() sums up when the minute ends.
ChatAlerts *ChatAlerts::s_instance = nullptr;

ChatAlerts::ChatAlerts(std::function<bool()> quiet, QObject *parent) : QObject(parent), m_quiet(std::move(quiet))
{
    if (!s_instance)
        s_instance = this;
}

ChatAlerts::~ChatAlerts()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void ChatAlerts::call(qint64 id, const QString &title, const QString &body)
{
    if (m_quiet && m_quiet())
        return;
    // Only the call that finds no minute running resets the counts and starts the timer. Five
    // calls in one minute give three notifications, then a summary with m_more at 2.
    if (!std::exchange(m_counting, true)) {
        m_told = 0;
        m_more = 0;
        endMinute(m_life.token());
    }
    if (m_told < toldPerMinute) {
        ++m_told;
        Q_EMIT told(u"chat:"_s + QString::number(id), title, body);
    } else {
        ++m_more;
    }
}

QCoro::Task<> ChatAlerts::endMinute(Tasks::Token token)
{
    const bool slept = co_await Clock::instance().sleep(minuteMs, token);
    if (!slept || !token.live())
        co_return;
    // Cleared even when nothing was held back, so the next call opens a new minute.
    m_counting = false;
    if (m_more > 0)
        Q_EMIT told(u"more:chat"_s,
                    m_more == 1 ? u"1 autre message t'appelle dans le chat"_s
                                : u"%1 autres messages t'appellent dans le chat"_s.arg(m_more),
                    {});
}

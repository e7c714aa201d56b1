// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

// The running work of one model. Every coroutine the model starts takes a token; stop() (or the
// model's destruction) makes every earlier token dead, ends their sleeps at once and aborts their
// replies in flight. After each co_await a coroutine checks token.live() before touching the model:
// a dead token means the model was stopped or no longer exists.
class Tasks : public QObject
{
    Q_OBJECT
public:
    class Token
    {
    public:
        Token() = default; // work that nothing cancels (one-shot commands)
        bool live() const { return !m_bound || (m_tasks && m_tasks->m_generation == m_generation); }
        Tasks *tasks() const { return m_tasks.data(); }

    private:
        friend class Tasks;
        QPointer<Tasks> m_tasks;
        quint64 m_generation = 0;
        bool m_bound = false;
    };

    explicit Tasks(QObject *owner);
    ~Tasks() override;

    Token token();
    void stop();

Q_SIGNALS:
    void stopped();

private:
    quint64 m_generation = 0;
};

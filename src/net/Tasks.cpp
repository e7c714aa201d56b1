// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tasks.h"

// Cancels by counting: a token is live while its generation equals the current one.
Tasks::Tasks(QObject *owner) : QObject(owner)
{
}

Tasks::~Tasks()
{
    stop();
}

Tasks::Token Tasks::token()
{
    Token t;
    t.m_tasks = this;
    t.m_generation = m_generation;
    t.m_bound = true;
    return t;
}

void Tasks::stop()
{
    // Raised before the signal, so that whatever stopped() wakes already finds its token dead.
    ++m_generation;
    Q_EMIT stopped();
}

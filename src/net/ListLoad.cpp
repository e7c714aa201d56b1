// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListLoad.h"

void ListLoad::begin()
{
    // m_failure is left alone, so the last sentence stays until end() replaces or clears it.
    m_running = true;
    Q_EMIT changed();
}

bool ListLoad::end(const Answer &answer)
{
    m_running = false;
    m_failure = answer.ok() ? QString() : answer.text();
    Q_EMIT changed();
    return answer.ok();
}

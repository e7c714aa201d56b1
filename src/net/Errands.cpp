// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errands.h"

#include "NetLog.h"
#include "Site.h"

#include <QEventLoop>
#include <QTimer>

namespace {
int s_running = 0;
QEventLoop *s_finishing = nullptr; // finish() waits in it

// Parameters are taken by value: the coroutine goes on after send() has returned, when references
// to the caller's strings could dangle.
QCoro::Task<> run(QString path, QByteArray body, QString type)
{
    ++s_running;
    const Answer answer = co_await Site::api(path, body, type);
    --s_running;
    if (!answer.ok())
        qCWarning(lcNet) << "a call left by a closed screen failed:" << path << answer;
    if (s_running == 0 && s_finishing)
        s_finishing->quit();
}
} // namespace

void Errands::send(const QString &path, const QByteArray &body, const QString &type)
{
    run(path, body, type);
}

bool Errands::finish(int ms)
{
    if (s_running == 0)
        return true;
    QEventLoop loop;
    s_finishing = &loop;
    // The loop is the timer's context, so a timer still pending when the last answer ends the wait
    // goes with the loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    s_finishing = nullptr;
    // Above 0 when the time ran out first.
    return s_running == 0;
}

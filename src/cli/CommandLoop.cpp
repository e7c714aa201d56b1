// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLoop.h"

#include <QTimer>

// Starts a coroutine from a zero timer inside app.exec and hands its result to app.exit, whose
// code exec then returns. An exit called before exec would have no effect.
int runCommand(QCoreApplication &app, const std::function<QCoro::Task<int>()> &command)
{
    QTimer::singleShot(0, &app,
                       [&app, command] { QCoro::connect(command(), &app, [&app](int code) { app.exit(code); }); });
    return app.exec();
}

void printLine(FILE *to, const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "CommandModes.h"
#include "VelmoraApp.h"

#include <QCoreApplication>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

// velmora [options]: the window. velmora MODE ...: a command-line mode (see CommandModes.cpp).
int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // glibc gives threads that meet in malloc arenas of their own, up to eight a core, and keeps
    // what they free: libmpv's threads, made anew with each video, left an evening's window holding
    // twice the memory it used. Two arenas serve the same threads. Set before any thread starts.
    mallopt(M_ARENA_MAX, 2);
#endif
    QCoreApplication::setApplicationName(u"velmora"_s);
    if (argc > 1 && argv[1][0] != '-') {
        if (const std::optional<int> exit = CommandModes::run(argv[1], argc, argv))
            return *exit;
        // Decided before any window or display is needed.
        return CommandLine(QString(), QString()).usageError(CommandModes::unknown(QString::fromLocal8Bit(argv[1])));
    }
    return VelmoraApp::main(argc, argv);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "CommandModes.h"
#include "HeapLimits.h"
#include "VelmoraApp.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

// velmora [options]: the window. velmora MODE ...: a command-line mode (see CommandModes.cpp).
int main(int argc, char **argv)
{
    HeapLimits::set(); // before any thread starts
    QCoreApplication::setApplicationName(u"velmora"_s);
    if (argc > 1 && argv[1][0] != '-') {
        if (const std::optional<int> exit = CommandModes::run(argv[1], argc, argv))
            return *exit;
        // Decided before any window or display is needed.
        return CommandLine(QString(), QString()).usageError(CommandModes::unknown(QString::fromLocal8Bit(argv[1])));
    }
    return VelmoraApp::main(argc, argv);
}

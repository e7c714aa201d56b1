// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include "CommandLine.h"
#include "CommandLoop.h"

#include <QCoreApplication>

// Carries one mode from its arguments to its exit code. main creates the application object and
// calls parse, which lets the mode add its options before the line is parsed and read them
// afterwards; the event loop starts only when parse returned no exit code.
std::optional<int> Command::parse(const QString &name, const QString &summary, const QStringList &arguments)
{
    CommandLine line(name, summary, usageExit());
    addOptions(line.parser());
    if (const std::optional<int> exit = line.parse(arguments))
        return exit;
    if (const QString error = read(line.parser(), line.positional()); !error.isEmpty())
        return line.usageError(error);
    return std::nullopt;
}

int Command::main(Command &command, const QString &name, const QString &summary, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const std::optional<int> exit = command.parse(name, summary, app.arguments()))
        return *exit;
    return runCommand(app, [&command] { return command.run(); });
}

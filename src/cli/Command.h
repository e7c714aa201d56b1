// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QCoroTask>

#include <optional>

// One mode of the program, `velmora NAME ...`. The start is shared: --help, the common options,
// usage errors on stderr and the event loop (Command::main); a mode only says which options it
// takes, reads them and runs. The modes are listed in CommandModes.cpp.
class Command
{
public:
    virtual ~Command() = default;

    // The mode's own options and positional arguments; --help and the common ones are already there.
    virtual void addOptions(QCommandLineParser &parser) = 0;
    // Reads them once the common options are applied; `positional` follows the mode's name.
    // Returns a usage error's message, empty when the mode can run.
    virtual QString read(const QCommandLineParser &parser, const QStringList &positional) = 0;
    // Runs in the event loop; its result is the exit code.
    virtual QCoro::Task<int> run() = 0;
    // The exit code of a usage error.
    virtual int usageExit() const { return 1; }

    // Reads the arguments of the whole program ("velmora NAME ..."): the exit code when the program
    // ends there (after --help, or a usage error), nothing when the mode is to run.
    std::optional<int> parse(const QString &name, const QString &summary, const QStringList &arguments);

    // The whole program in this mode: application object, arguments, event loop.
    static int main(Command &command, const QString &name, const QString &summary, int argc, char **argv);
};

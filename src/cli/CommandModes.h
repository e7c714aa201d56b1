// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The command-line modes of the program (velmora NAME ...), each a Command.
namespace CommandModes {

// Runs the program in the mode `name`: its exit code, or nothing when there is no such mode.
std::optional<int> run(const char *name, int argc, char **argv);
// The modes' names, for help and usage errors: "api, play, vast".
QString names();
// The usage error for a mode that does not exist, listing the modes.
QString unknown(const QString &name);

} // namespace CommandModes

// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandModes.h"

#include "ApiCommand.h"
#include "ChatCommand.h"
#include "PlayCommand.h"
#include "ReplayCommand.h"
#include "VastCommand.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Leads from a mode's name to the command class that runs it, through one table that also supplies
// the names for help and errors. run finds the row and calls its function pointer, a start
// instance that builds the command and passes it to Command::main. A new mode needs a class
// derived from Command and a row in the table.
struct Mode
{
    const char *name;
    const char *summary; // the first line of `velmora NAME --help`
    // Receives its own row, so that one template can serve each class and still know the name and
    // summary.
    int (*start)(const Mode &mode, int argc, char **argv);
};

template<class C>
int start(const Mode &mode, int argc, char **argv)
{
    // Lives on the stack until Command::main returns, which is after the event loop has ended.
    C command;
    return Command::main(command, QString::fromLatin1(mode.name), QString::fromUtf8(mode.summary), argc, argv);
}

// One line per mode, in the order help lists them.
const Mode modes[] = {
    {"api", "Calls the service once and prints the answer.", &start<ApiCommand>},
    {"chat", "Follows one chat room and prints its state as JSON lines.", &start<ChatCommand>},
    {"play", "Plays one address without picture or sound and prints what the player reports.", &start<PlayCommand>},
    {"replay", "Watches one replay without picture or sound and prints each change of the viewing.",
     &start<ReplayCommand>},
    {"vast", "Reads an ad tag and prints the ad an ad break would play.", &start<VastCommand>},
};

} // namespace

std::optional<int> CommandModes::run(const char *name, int argc, char **argv)
{
    for (const Mode &mode : modes) {
        // The match is exact and case-sensitive: "Api" finds no row.
        if (qstrcmp(name, mode.name) == 0)
            return mode.start(mode, argc, argv);
    }
    return std::nullopt;
}

QString CommandModes::names()
{
    QStringList all;
    for (const Mode &mode : modes)
        all.append(QString::fromLatin1(mode.name));
    return all.join(u", "_s);
}

QString CommandModes::unknown(const QString &name)
{
    return u"no mode \""_s + name + u"\"; the modes are "_s + names() + u" (velmora MODE --help)"_s;
}

#include "ApiCommand.h"
#include "PlayCommand.h"
#include "ReplayCommand.h"
#include "VastCommand.h"
#include "VelmoraApp.h"

#include <QCoreApplication>

#include <utility>

namespace {

// velmora NAME ...: the command-line modes, each with its own options (velmora NAME --help).
const std::pair<const char *, int (*)(int, char **)> commands[] = {
    {"api", &ApiCommand::main},
    {"play", &PlayCommand::main},
    {"vast", &VastCommand::main},
    {"replay", &ReplayCommand::main},
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    for (const auto &[name, run] : commands) {
        if (argc > 1 && qstrcmp(argv[1], name) == 0)
            return run(argc, argv);
    }
    return VelmoraApp::main(argc, argv);
}

#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// `velmora vast TAG_URL [--prefer-short]`: reads an ad tag as an ad break would, for support and
// for checking ad servers. Prints the ad as one compact JSON object (exit 0), or null when the
// chain yields no ad (exit 1); usage errors exit 2. Before exiting it lets the error pings the
// chain sent finish, so an ad server sees what the program would report.
class VastCommand
{
public:
    static int main(int argc, char **argv);

    // Reads the arguments (after "velmora"): the exit code when the command must not run (0 after
    // --help, 2 with a message on stderr when they are wrong), absent when it can.
    std::optional<int> parse(const QStringList &arguments);
    QCoro::Task<int> run();

private:
    QString m_tag;
    bool m_preferShort = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Command.h"

// `velmora vast TAG_URL [--prefer-short]`: reads an ad tag as an ad break would, for support and
// for checking ad servers. Prints the ad as one compact JSON object (exit 0), or null when the
// chain yields no ad (exit 1); usage errors exit 2. Before exiting it lets the error pings the
// chain sent finish, so an ad server sees what the program would report.
class VastCommand : public Command
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString read(const QCommandLineParser &parser, const QStringList &positional) override;
    QCoro::Task<int> run() override;
    // 1 already says "no ad".
    int usageExit() const override { return 2; }

private:
    QString m_tag;
    bool m_preferShort = false;
};

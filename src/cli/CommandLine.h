// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>

#include <optional>

// What every mode's command line shares, the window's included: --help, the common options
// (CommonOptions), and usage errors as one line on stderr.
class CommandLine
{
public:
    // `mode` names the mode in messages ("velmora api: ..."); empty for the window.
    CommandLine(const QString &mode, const QString &description, int usageExit = 1);

    QCommandLineParser &parser() { return m_parser; }

    // Parses and applies the common options: the exit code when the program ends here (0 after
    // --help, the usage exit after an error), nothing when it is to run.
    std::optional<int> parse(const QStringList &arguments);
    // The positional arguments after the mode's name.
    QStringList positional() const;
    // Says what is wrong on stderr; returns the usage exit code.
    int usageError(const QString &message) const;

private:
    QString m_mode;
    int m_usageExit;
    QCommandLineParser m_parser;
};

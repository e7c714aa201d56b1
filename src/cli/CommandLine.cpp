// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "CommandLoop.h"
#include "CommonOptions.h"
#include "Profile.h"
#include "Site.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

CommandLine::CommandLine(const QString &mode, const QString &description, int usageExit)
    : m_mode(mode), m_usageExit(usageExit)
{
    m_parser.setApplicationDescription(description);
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addHelpOption();
    m_parser.addOption(QCommandLineOption(u"version"_s, u"Prints the program's version and exits."_s));
    CommonOptions::add(m_parser);
}

std::optional<int> CommandLine::parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments))
        return usageError(m_parser.errorText());
    // --help-all (which Qt's help option brings) asks the same: the program takes no options of Qt's.
    if (m_parser.isSet(u"help"_s) || m_parser.isSet(u"help-all"_s)) {
        QString help = m_parser.helpText();
        // The window reads its line before the application object exists, where Qt does not know
        // the program's name.
        if (!QCoreApplication::instance() && !arguments.isEmpty())
            help.replace(u"<executable_name>"_s, arguments.constFirst());
        printLine(stdout, help.toUtf8());
        return 0;
    }
    if (m_parser.isSet(u"version"_s)) {
        printLine(stdout, Site::version().toUtf8());
        return 0;
    }
    if (const QString error = CommonOptions::apply(m_parser); !error.isEmpty())
        return usageError(error);
    // A mode would run and lose what it should keep; the window tells it in its own words.
    if (!m_mode.isEmpty() && !Profile::usable())
        return usageError(u"the profile "_s + Profile::folder() + u" is not a folder this program can write in"_s);
    return std::nullopt;
}

QStringList CommandLine::positional() const
{
    return m_mode.isEmpty() ? m_parser.positionalArguments() : m_parser.positionalArguments().mid(1);
}

int CommandLine::usageError(const QString &message) const
{
    const QString who = m_mode.isEmpty() ? u"velmora"_s : u"velmora "_s + m_mode;
    printLine(stderr, (who + u": "_s + message).toUtf8());
    return m_usageExit;
}

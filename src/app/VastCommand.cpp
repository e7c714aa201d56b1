/*
 * Runs an ad tag through the loader from the command line and turns the result into one line of
 * output and an exit code. main parses first and enters the event loop only when parse returns no
 * exit code; run then uses the tag and the preference that parse stored.
 */
#include "VastCommand.h"

#include "AdSession.h"
#include "CommandLoop.h"
#include "Vast.h"

#include <QCommandLineParser>
#include <QJsonDocument>

#include <cstdio>

namespace {

const QCommandLineOption preferShortOpt(QStringLiteral("prefer-short"),
                                        QStringLiteral("Of several ads in a document, take the shortest."));

int usageError(const QString &message)
{
    printLine(stderr, ("velmora vast: " + message).toUtf8());
    return 2;
}

} // namespace

int VastCommand::main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VastCommand command;
    if (const std::optional<int> exit = command.parse(app.arguments()))
        return *exit;
    return runCommand(app, [&command] { return command.run(); });
}

std::optional<int> VastCommand::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads an ad tag and prints the ad an ad break would play."));
    // Makes -prefer-short mean the same as --prefer-short, instead of a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addOption(preferShortOpt);
    parser.addPositionalArgument(QStringLiteral("TAG_URL"), QStringLiteral("The ad tag, an http or https URL."));
    // parse() only reports an error, where process() would end the program itself, so the exit
    // code stays with the caller.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Checked before the arguments are counted, so --help works without a URL.
    if (parser.isSet(QStringLiteral("help"))) {
        printLine(stdout, parser.helpText().toUtf8());
        return 0;
    }
    const QStringList positional = parser.positionalArguments().mid(1); // after "vast"
    if (positional.size() != 1)
        return usageError(QStringLiteral("give exactly one TAG_URL"));
    m_tag = positional.front();
    m_preferShort = parser.isSet(preferShortOpt);
    return std::nullopt;
}

QCoro::Task<int> VastCommand::run()
{
    const std::optional<VastAd> ad = co_await Vast::load(m_tag, m_preferShort);
    printLine(stdout, ad ? QJsonDocument(ad->toJson()).toJson(QJsonDocument::Compact) : QByteArray("null"));
    co_await AdSession::instance().pingsDone();
    co_return ad ? 0 : 1;
}

/*
 * Turns one command line into one request to the service and prints what comes back. main() hands
 * the arguments to parse(), which checks them, fills the members and picks a mode; run() then
 * awaits call(), where that mode decides which client function receives the members. parse() has
 * to succeed before run(), since the arguments are not checked again here.
 */
#include "ApiCommand.h"

#include "CommandLoop.h"
#include "CommonOptions.h"
#include "Social.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

const QCommandLineOption formOpt(QStringLiteral("form"), QStringLiteral("Form field, in order (repeatable)."),
                                 QStringLiteral("NAME=VALUE"));
const QCommandLineOption socialOpt(QStringLiteral("social"),
                                   QStringLiteral("Send the form as a member action (anti-forgery token first)."));
const QCommandLineOption uploadOpt(QStringLiteral("upload"), QStringLiteral("Photo file to upload (repeatable)."),
                                   QStringLiteral("FILE"));
const QCommandLineOption fieldOpt(QStringLiteral("field"), QStringLiteral("Upload text field, in order (repeatable)."),
                                  QStringLiteral("NAME=VALUE"));
const QCommandLineOption bodyOpt(QStringLiteral("body"), QStringLiteral("POST this body (empty: an empty POST)."),
                                 QStringLiteral("TEXT"));
const QCommandLineOption typeOpt(QStringLiteral("type"), QStringLiteral("Content-Type of the body."),
                                 QStringLiteral("TYPE"));
const QCommandLineOption refererOpt(QStringLiteral("referer"), QStringLiteral("Referer to send."),
                                    QStringLiteral("R"));

int usageError(const QString &message)
{
    printLine(stderr, ("velmora api: " + message).toUtf8());
    return 1;
}

// NAME=VALUE pairs in the order given; false when one lacks its "=".
bool readPairs(const QStringList &values, Site::Fields &into)
{
    for (const QString &v : values) {
        // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c", and "a="
        // gives an empty value.
        const qsizetype eq = v.indexOf(u'=');
        if (eq < 0) {
            usageError(QStringLiteral("expected NAME=VALUE, got: ") + v);
            return false;
        }
        into.append({v.left(eq), v.mid(eq + 1)});
    }
    return true;
}

} // namespace

int ApiCommand::main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ApiCommand command;
    if (const std::optional<int> exit = command.parse(app.arguments()))
        return *exit;
    // The lambda refers to command, and the coroutine it starts works on the same object, so
    // command must stay in this frame until runCommand() returns.
    return runCommand(app, [&command] { return command.run(); });
}

std::optional<int> ApiCommand::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Calls the service once and prints the answer."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    CommonOptions::add(parser);
    parser.addOptions({formOpt, socialOpt, uploadOpt, fieldOpt, bodyOpt, typeOpt, refererOpt});
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Path and query on the service, from \"/\"."));
    // Unlike process(), parse() does not exit the program on an error. Help is therefore handled
    // by hand below, ahead of the PATH check so that it works without one.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        printLine(stdout, parser.helpText().toUtf8());
        return 0;
    }
    const QStringList positional = parser.positionalArguments().mid(1); // after "api"
    if (positional.size() != 1 || !positional.front().startsWith(u'/'))
        return usageError(QStringLiteral("give exactly one PATH beginning with \"/\""));
    m_path = positional.front();
    if (const QString error = CommonOptions::apply(parser); !error.isEmpty())
        return usageError(error);

    const bool form = parser.isSet(formOpt) || parser.isSet(socialOpt);
    const bool upload = parser.isSet(uploadOpt) || parser.isSet(fieldOpt);
    const bool body = parser.isSet(bodyOpt);
    // Each family counts once: --social with --form makes 1 and passes, --form with --body makes 2
    // and is refused. --social alone is a form without fields.
    if (int(form) + int(upload) + int(body) > 1)
        return usageError(QStringLiteral("--form, --upload/--field and --body do not mix"));
    // call() passes the type and referer on in its Get and Body cases only; elsewhere they would
    // be dropped without a word.
    if ((form || upload) && (parser.isSet(typeOpt) || parser.isSet(refererOpt)))
        return usageError(QStringLiteral("--type and --referer go with --body or a plain GET"));

    // Both are meant for header lines, where a line break would begin another header.
    if (hasControlCharacters(parser.value(typeOpt)) || hasControlCharacters(parser.value(refererOpt)))
        return usageError(QStringLiteral("--type and --referer may not hold control characters"));

    // At most one of the three flags is true by now, so the order of these tests does not matter;
    // with none set it is a GET.
    m_mode = form ? (parser.isSet(socialOpt) ? Mode::Social : Mode::Form)
                  : upload ? Mode::Upload : body ? Mode::Body : Mode::Get;
    m_body = parser.value(bodyOpt).toUtf8();
    m_type = parser.isSet(typeOpt) ? parser.value(typeOpt) : QString();
    m_referer = parser.isSet(refererOpt) ? parser.value(refererOpt) : QString();
    m_photos = parser.values(uploadOpt);
    if (!readPairs(form ? parser.values(formOpt) : parser.values(fieldOpt), m_fields))
        return 1;
    return std::nullopt;
}

QCoro::Task<Answer> ApiCommand::call()
{
    switch (m_mode) {
    case Mode::Get:
        return Site::api(m_path, std::nullopt, m_type, m_referer);
    case Mode::Body:
        // An empty m_body still counts as a body, whereas Get passes nullopt: an empty --body
        // therefore stays a POST.
        return Site::api(m_path, m_body, m_type, m_referer);
    case Mode::Form:
        return Site::form(m_path, m_fields);
    case Mode::Social:
        return Social::post(m_path, m_fields);
    case Mode::Upload:
        return Site::upload(m_path, m_photos, m_fields);
    }
    // Each case returns, so a new Mode needs its own case: reaching this point is undefined
    // behaviour.
    Q_UNREACHABLE();
}

QCoro::Task<int> ApiCommand::run()
{
    const Answer answer = co_await call();
    if (answer.ok()) {
        printLine(stdout, answer.json.json());
        co_return 0;
    }
    if (answer.error) {
        const QJsonObject line{{QStringLiteral("code"), answer.error->code},
                               {QStringLiteral("status"), answer.error->status},
                               {QStringLiteral("text"), answer.error->text()}};
        printLine(stdout, QJsonDocument(line).toJson(QJsonDocument::Compact));
        co_return 2;
    }
    // Neither an answer nor a refusal came: stdout stays empty, so a script reading it finds no
    // JSON.
    printLine(stderr, answer.failure.toUtf8());
    co_return 3;
}

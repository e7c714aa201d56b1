/*
 * Plays one address through a Video with the null output and prints its ticks, its end or its
 * failure on standard output, a line each. main() starts the run only when parse() returns no exit
 * code. The end, a failure and the time limit all go through finish(), which stores the exit code
 * in m_code and then queues finished(), the signal that run() awaits.
 */
#include "PlayCommand.h"

#include "CommandLoop.h"
#include "CommonOptions.h"
#include "Site.h"
#include "Video.h"

#include <QCommandLineParser>
#include <QCoroSignal>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

const QCommandLineOption refererOpt(QStringLiteral("referer"),
                                    QStringLiteral("Referer of the media requests (default: the origin, then \"/\")."),
                                    QStringLiteral("R"));
const QCommandLineOption startOpt(QStringLiteral("start"), QStringLiteral("Start there, in seconds, when above 5."),
                                  QStringLiteral("S"));
const QCommandLineOption secondsOpt(QStringLiteral("seconds"),
                                    QStringLiteral("Stop after N seconds of wall time (default: at the end)."),
                                    QStringLiteral("N"));

int usageError(const QString &message)
{
    printLine(stderr, ("velmora play: " + message).toUtf8());
    return 1;
}

// A finite number at least `least`, or nothing.
std::optional<double> number(const QString &text, double least)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) && value >= least ? std::optional(value) : std::nullopt;
}

} // namespace

int PlayCommand::main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PlayCommand command;
    // A value means there is nothing to run: 1 after a usage error, 0 after --help.
    if (const std::optional<int> exit = command.parse(app.arguments()))
        return *exit;
    return runCommand(app, [&command] { return command.run(); });
}

std::optional<int> PlayCommand::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays one address without picture or sound and prints what the player reports."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    CommonOptions::add(parser);
    parser.addOptions({refererOpt, startOpt, secondsOpt});
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("The http, https or file address to play."));
    // parse() only reports, where process() would print and exit by itself; that is why errors and
    // --help are handled by hand here.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        printLine(stdout, parser.helpText().toUtf8());
        return 0;
    }
    const QStringList positional = parser.positionalArguments().mid(1); // after "play"
    if (positional.size() != 1)
        return usageError(QStringLiteral("give exactly one URL"));
    // Comes before the default referer is built below, since that reads the origin this call may
    // change.
    if (const QString error = CommonOptions::apply(parser); !error.isEmpty())
        return usageError(error);
    const auto start = number(parser.isSet(startOpt) ? parser.value(startOpt) : QStringLiteral("0"), 0);
    if (!start)
        return usageError(QStringLiteral("--start takes a number of seconds, 0 or more"));
    const auto seconds = number(parser.isSet(secondsOpt) ? parser.value(secondsOpt) : QStringLiteral("0"), 0);
    // Inside, 0 stands for no limit: a missing option passes as 0, but an explicit "--seconds 0"
    // is refused.
    if (!seconds || (parser.isSet(secondsOpt) && *seconds <= 0))
        return usageError(QStringLiteral("--seconds takes a number of seconds above 0"));
    m_url = positional.front();
    m_referer = parser.isSet(refererOpt) ? parser.value(refererOpt) : Site::origin() + u'/';
    m_start = *start;
    m_seconds = *seconds;
    return std::nullopt;
}

QCoro::Task<int> PlayCommand::run()
{
    Video video(Video::Output::Null);
    // The callbacks are in place before play(), which can already report a failure.
    video.onTick = [this](double seconds) { say("tick " + QByteArray::number(seconds, 'f', 2)); };
    video.onEnd = [this] {
        say("end");
        finish(0);
    };
    video.onFail = [this] {
        say("fail");
        finish(1);
    };
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { finish(0); });
    // "--seconds 1.5" arms the timer for 1500 ms; at 0 it is not started, and the run lasts until
    // the video ends or fails.
    if (m_seconds > 0)
        limit.start(std::chrono::milliseconds(std::llround(m_seconds * 1000)));
    video.play(m_url, m_referer, m_start);
    // An address that cannot be played fails inside play, before anything could be awaited.
    const int code = m_code ? *m_code : co_await qCoro(this, &PlayCommand::finished);
    co_return code;
}

void PlayCommand::say(const QByteArray &line)
{
    // Silent once the exit code is set. The callbacks therefore say "end" or "fail" before they
    // call finish(), and nothing is printed after that.
    if (!m_code)
        printLine(stdout, line);
}

// The first report that ends the run decides its exit code. The run resumes from the event loop,
// not from inside the player's or the timer's own call.
void PlayCommand::finish(int code)
{
    if (m_code)
        return;
    // Set at once, ahead of the queued signal: say() falls silent, and run() can tell a failure
    // inside play() from a run still going.
    m_code = code;
    QMetaObject::invokeMethod(this, [this, code] { Q_EMIT finished(code); }, Qt::QueuedConnection);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayCommand.h"

#include "CommandLoop.h"
#include "Site.h"
#include "Video.h"

#include <QCoroSignal>
#include <QTimer>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Plays one address with a player that has no output, and turns the player's callbacks into lines
// on stdout and an exit code. read checks and stores the arguments; run sets the callbacks, starts
// the player and waits for the finished signal. The end, a failure and the time limit all go
// through finish, which stores the first code in m_code; from then on say prints nothing.
const QCommandLineOption refererOpt(u"referer"_s, u"Referer of the media requests (default: the origin, then \"/\")."_s,
                                    u"R"_s);
const QCommandLineOption startOpt(u"start"_s, u"Start there, in seconds, when above 5."_s, u"S"_s);
const QCommandLineOption secondsOpt(u"seconds"_s, u"Stop after N seconds of wall time (default: at the end)."_s,
                                    u"N"_s);

// A finite number at least `least`, or nothing.
std::optional<double> number(const QString &text, double least)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) && value >= least ? std::optional(value) : std::nullopt;
}

} // namespace

void PlayCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOptions({refererOpt, startOpt, secondsOpt});
    parser.addPositionalArgument(u"URL"_s, u"The http, https or file address to play."_s);
}

QString PlayCommand::read(const QCommandLineParser &parser, const QStringList &positional)
{
    if (positional.size() != 1)
        return u"give exactly one URL"_s;
    const auto start = number(parser.isSet(startOpt) ? parser.value(startOpt) : u"0"_s, 0);
    if (!start)
        return u"--start takes a number of seconds, 0 or more"_s;
    // A missing option is read as 0, which run takes as no limit. A 0 typed by the user passes
    // number as well, so the next test refuses it separately.
    const auto seconds = number(parser.isSet(secondsOpt) ? parser.value(secondsOpt) : u"0"_s, 0);
    if (!seconds || (parser.isSet(secondsOpt) && *seconds <= 0))
        return u"--seconds takes a number of seconds above 0"_s;
    m_url = positional.front();
    // The common options are applied before read is called, so the default already follows
    // --origin.
    m_referer = parser.isSet(refererOpt) ? parser.value(refererOpt) : Site::origin() + u'/';
    m_start = *start;
    m_seconds = *seconds;
    return {};
}

QCoro::Task<int> PlayCommand::run()
{
    Video video(Video::Output::Null);
    video.onTick = [this](double seconds) { say("tick " + QByteArray::number(seconds, 'f', 2)); };
    video.onEnd = [this] {
        // Printed before finish, which sets m_code and so silences say.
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
    // Fractions are kept to the millisecond: 1.5 becomes 1500. A value below half a millisecond
    // rounds to 0 and ends the run at the first chance.
    if (m_seconds > 0)
        limit.start(std::chrono::milliseconds(std::llround(m_seconds * 1000)));
    // The limit is already running, so the time spent opening the address counts towards it.
    video.play(m_url, m_referer, m_start);
    // An address that cannot be played fails inside play, before anything could be awaited.
    const int code = m_code ? *m_code : co_await qCoro(this, &PlayCommand::finished);
    co_return code;
}

void PlayCommand::say(const QByteArray &line)
{
    if (!m_code)
        printLine(stdout, line);
}

// The first report that ends the run decides its exit code. The run resumes from the event loop,
// not from inside the player's or the timer's own call.
void PlayCommand::finish(int code)
{
    if (m_code)
        return;
    // Set at once while the signal still waits in the queue, so a tick that arrives in between is
    // no longer printed.
    m_code = code;
    QMetaObject::invokeMethod(
        this, [this, code] { Q_EMIT finished(code); }, Qt::QueuedConnection);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayCommand.h"

#include "AdRunner.h"
#include "CommandLoop.h"
#include "ReplayModel.h"

#include <QCommandLineParser>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTimer>

#include <cmath>

namespace {

const QCommandLineOption recordingOpt(QStringLiteral("recording"),
                                      QStringLiteral("VID is a recording: no free-access steps."));
const QCommandLineOption secondsOpt(QStringLiteral("seconds"),
                                    QStringLiteral("Stop after N seconds of wall time (default: at the end)."),
                                    QStringLiteral("N"));

// The enumerator's own name in lower case, so ReplayModel::Ads prints as "ads": renaming an
// enumerator changes the command's output.
QString phaseName(ReplayModel::Phase phase)
{
    return QString::fromLatin1(QMetaEnum::fromType<ReplayModel::Phase>().valueToKey(phase)).toLower();
}

} // namespace

void ReplayCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOptions({recordingOpt, secondsOpt});
    parser.addPositionalArgument(QStringLiteral("VID"), QStringLiteral("The replay's identifier."));
}

// Returns an empty string when the arguments are good, otherwise the sentence to show.
QString ReplayCommand::read(const QCommandLineParser &parser, const QStringList &positional)
{
    if (positional.size() != 1 || positional.front().isEmpty())
        return QStringLiteral("give exactly one replay identifier");
    if (parser.isSet(secondsOpt)) {
        bool ok = false;
        m_seconds = parser.value(secondsOpt).toDouble(&ok);
        if (!ok || !std::isfinite(m_seconds) || m_seconds <= 0)
            return QStringLiteral("--seconds takes a number of seconds above 0");
    }
    m_vid = positional.front();
    m_recording = parser.isSet(recordingOpt);
    // Neither picture nor sound, for the replay and its ads alike.
    qputenv("VELMORA_VIDEO", "null");
    return {};
}

// Every connection is made before start(), so that no change is missed. The video's end, a failed
// phase and the time limit all finish with code 0: the printed lines tell them apart, not the exit
// code.
QCoro::Task<int> ReplayCommand::run()
{
    ReplayModel model(m_vid, m_recording);
    const auto changed = [this, &model] { report(model); };
    connect(&model, &ReplayModel::phaseChanged, this, changed);
    connect(&model, &ReplayModel::leftChanged, this, changed);
    connect(&model, &ReplayModel::metaChanged, this, changed);
    connect(model.video(), &Video::tick, this, changed);
    // Connected after the report: slots run in the order of their connection, so the line of a new
    // phase is printed before its ad break starts.
    connect(&model, &ReplayModel::phaseChanged, this, [this, &model] { breakFor(model); });
    connect(model.video(), &Video::ended, this, [this] { finish(0); });
    // Connected last for the same reason: the failed phase and its error must be printed before
    // finish() sets m_code, which silences report().
    connect(&model, &ReplayModel::phaseChanged, this, [this, &model] {
        if (model.phase() == ReplayModel::Failed)
            finish(0); // nothing follows a failure: its sentence is the last line
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { finish(0); });
    if (m_seconds > 0)
        limit.start(std::chrono::milliseconds(std::llround(m_seconds * 1000)));
    report(model);
    model.start();
    const int code = co_await qCoro(this, &ReplayCommand::finished);
    model.stop();
    // The break is a child of this command and could outlive the model, which is local to this
    // coroutine.
    delete m_break;
    co_return code;
}

// Prints one compact JSON object per change. Times are rounded to tenths: positions 12.31 and
// 12.34 both give 12.3, so a tick that changes nothing else repeats the last line and is not
// printed.
void ReplayCommand::report(const ReplayModel &model)
{
    const QJsonObject line{{u"phase"_qs, phaseName(model.phase())},
                           {u"left"_qs, model.left()},
                           {u"meta"_qs, model.meta()},
                           {u"error"_qs, model.phase() == ReplayModel::Failed ? QJsonValue(model.error()) : QJsonValue()},
                           {u"position"_qs, std::round(model.pos() * 10) / 10},
                           {u"watched"_qs, std::round(model.watched() * 10) / 10}};
    const QByteArray json = QJsonDocument(line).toJson(QJsonDocument::Compact);
    if (json != m_last && !m_code)
        printLine(stdout, json);
    m_last = json;
}

// The ads phase gets a break of its own; any other phase ends the one running.
void ReplayCommand::breakFor(ReplayModel &model)
{
    if (m_break) {
        m_break->stop();
        m_break->deleteLater();
    }
    if (model.phase() != ReplayModel::Ads)
        return;
    m_break = new AdRunner(model.ads(), model.adsCount(), model.midRoll(), this);
    // Queued, because adsDone() can change the phase and so lead back to breakFor(), which stops
    // and discards this runner: that must wait until the runner's own call has returned.
    connect(m_break, &AdRunner::done, &model, &ReplayModel::adsDone, Qt::QueuedConnection);
    m_break->start();
}

void ReplayCommand::finish(int code)
{
    // Only the first ending counts. The queued signal resumes run() from the event loop, not
    // inside a call of the model or its video, which run() destroys as it returns.
    if (m_code)
        return;
    m_code = code;
    QMetaObject::invokeMethod(this, [this, code] { Q_EMIT finished(code); }, Qt::QueuedConnection);
}

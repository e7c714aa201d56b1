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

using namespace Qt::StringLiterals;

namespace {

// Runs one viewing through a ReplayModel and prints its state as a JSON line whenever that line
// changes. The model's signals and the video's ticks lead to report; a phase change also reaches
// breakFor, which starts or ends an ad break, and the check for failure. A break that is done
// calls back into the model. The video's end, a failure or the time limit calls finish, after
// which run resumes, stops the model and deletes the break.
const QCommandLineOption recordingOpt(u"recording"_s, u"VID is a recording: no free-access steps."_s);
const QCommandLineOption secondsOpt(u"seconds"_s, u"Stop after N seconds of wall time (default: at the end)."_s,
                                    u"N"_s);

// The printed name is the enumerator's own, in lower case: Ads gives "ads". Renaming an enumerator
// therefore changes the output that scripts read.
QString phaseName(ReplayModel::Phase phase)
{
    return QString::fromLatin1(QMetaEnum::fromType<ReplayModel::Phase>().valueToKey(phase)).toLower();
}

} // namespace

void ReplayCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOptions({recordingOpt, secondsOpt});
    parser.addPositionalArgument(u"VID"_s, u"The replay's identifier."_s);
}

QString ReplayCommand::read(const QCommandLineParser &parser, const QStringList &positional)
{
    if (positional.size() != 1 || positional.front().isEmpty())
        return u"give exactly one replay identifier"_s;
    if (parser.isSet(secondsOpt)) {
        bool ok = false;
        m_seconds = parser.value(secondsOpt).toDouble(&ok);
        // Here 0 is refused when typed; without the option m_seconds keeps its 0, which run takes
        // as no limit.
        if (!ok || !std::isfinite(m_seconds) || m_seconds <= 0)
            return u"--seconds takes a number of seconds above 0"_s;
    }
    m_vid = positional.front();
    m_recording = parser.isSet(recordingOpt);
    // Neither picture nor sound, for the replay and its ads alike.
    qputenv("VELMORA_VIDEO", "null");
    return {};
}

QCoro::Task<int> ReplayCommand::run()
{
    ReplayModel model(m_vid, m_recording);
    const auto changed = [this, &model] { report(model); };
    // Slots run in the order they were connected. report must come before the failure check below:
    // that one calls finish, which sets m_code, and report would then no longer print the failed
    // phase.
    connect(&model, &ReplayModel::phaseChanged, this, changed);
    connect(&model, &ReplayModel::leftChanged, this, changed);
    connect(&model, &ReplayModel::metaChanged, this, changed);
    connect(model.video(), &Video::tick, this, changed);
    connect(&model, &ReplayModel::phaseChanged, this, [this, &model] { breakFor(model); });
    connect(model.video(), &Video::ended, this, [this] { finish(0); });
    connect(&model, &ReplayModel::phaseChanged, this, [this, &model] {
        if (model.phase() == ReplayModel::Failed)
            finish(0); // nothing follows a failure: its sentence is the last line
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { finish(0); });
    if (m_seconds > 0)
        limit.start(std::chrono::milliseconds(std::llround(m_seconds * 1000)));
    // Prints the state before the start; m_last is still empty, so this line always appears.
    report(model);
    model.start();
    // finish queues its signal, so a failure raised inside start still reaches this wait.
    const int code = co_await qCoro(this, &ReplayCommand::finished);
    model.stop();
    // The break's parent is this command, which outlives the local model, so it is deleted here
    // while the model still exists. With no break the pointer is null and nothing happens.
    delete m_break;
    co_return code;
}

void ReplayCommand::report(const ReplayModel &model)
{
    // Times are rounded to a tenth of a second: 12.34 gives 12.3. Ticks that stay within the same
    // tenth make the same line, which is then not printed again.
    const QJsonObject line{
        {u"phase"_s, phaseName(model.phase())},
        {u"left"_s, model.left()},
        {u"meta"_s, model.meta()},
        {u"error"_s, model.phase() == ReplayModel::Failed ? QJsonValue(model.error()) : QJsonValue()},
        {u"position"_s, std::round(model.pos() * 10) / 10},
        {u"watched"_s, std::round(model.watched() * 10) / 10}};
    const QByteArray json = QJsonDocument(line).toJson(QJsonDocument::Compact);
    if (json != m_last && !m_code)
        printLine(stdout, json);
    m_last = json;
}

// The ads phase gets a break of its own; any other phase ends the one running.
void ReplayCommand::breakFor(ReplayModel &model)
{
    // The pointer clears itself only when the event loop deletes the runner, so until then another
    // phase change can find the stopped one here and stop it again.
    if (m_break) {
        m_break->stop();
        m_break->deleteLater();
    }
    if (model.phase() != ReplayModel::Ads)
        return;
    m_break = new AdRunner(model.ads(), model.adsCount(), model.midRoll(), this);
    // Queued, so that adsDone runs outside the runner's own signal: a phase change it causes comes
    // back to breakFor, which stops and discards that runner. Connected before start, so that a
    // break which ends at once is heard.
    connect(m_break, &AdRunner::done, &model, &ReplayModel::adsDone, Qt::QueuedConnection);
    m_break->start();
}

void ReplayCommand::finish(int code)
{
    // The end, a failure and the limit can come close together; only the first emits finished.
    if (m_code)
        return;
    m_code = code;
    QMetaObject::invokeMethod(
        this, [this, code] { Q_EMIT finished(code); }, Qt::QueuedConnection);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class AdRunner;
class ReplayModel;

// `velmora replay VID`: one viewing of a replay (or, with --recording, a recording) without a
// window: the player has no picture and no sound, the ad breaks run through the program's ad
// runner. Prints one compact JSON line per change: {"phase","left","meta","error","position",
// "watched"} ("error": the failed phase's sentence, else null). Ends after --seconds of wall time, at
// the end of the replay or once the viewing failed (exit 0), or after a usage error (exit 1,
// message on stderr). Its
// countdowns run on the program's clock (VELMORA_TIME_SCALE).
class ReplayCommand : public QObject, public Command
{
    Q_OBJECT
public:
    void addOptions(QCommandLineParser &parser) override;
    QString read(const QCommandLineParser &parser, const QStringList &positional) override;
    QCoro::Task<int> run() override;

Q_SIGNALS:
    void finished(int code);

private:
    void report(const ReplayModel &model);
    void breakFor(ReplayModel &model);
    void finish(int code);

    QString m_vid;
    bool m_recording = false;
    double m_seconds = 0; // 0: until the end
    QByteArray m_last;    // the last line printed
    QPointer<AdRunner> m_break;
    std::optional<int> m_code;
};

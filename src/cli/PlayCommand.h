// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Command.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// `velmora play URL`: plays one address through the program's own player, without picture or
// sound, with the member's cookies of the profile and the program's headers, and prints one line
// per report of the player: "tick SECONDS" every half second of media time, "end", "fail". It stops
// after the end, a failure, or --seconds of wall time; exit 1 after a failure or a usage error
// (message on stderr), 0 otherwise.
class PlayCommand : public QObject, public Command
{
    Q_OBJECT
public:
    void addOptions(QCommandLineParser &parser) override;
    QString read(const QCommandLineParser &parser, const QStringList &positional) override;
    QCoro::Task<int> run() override;

Q_SIGNALS:
    void finished(int code);

private:
    void say(const QByteArray &line);
    void finish(int code);

    QString m_url;
    QString m_referer;
    double m_start = 0;
    double m_seconds = 0; // 0: until the end or a failure
    std::optional<int> m_code;
};

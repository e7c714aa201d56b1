// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Command.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

class ChatModel;

// `velmora chat`: one chat model without a window, with the profile's cookies, for support and
// scripts. Prints one compact JSON line of the model's observable state each time it changes
// (several changes in one turn of the event loop make one line), sends --send once the start-up
// answer came, and exits 0 after --seconds of wall-clock time (default: until interrupted).
// Usage errors exit 1.
class ChatCommand : public QObject, public Command
{
    Q_OBJECT
public:
    void addOptions(QCommandLineParser &parser) override;
    QString read(const QCommandLineParser &parser, const QStringList &positional) override;
    QCoro::Task<int> run() override;

    // The line printed for the model's state.
    static QByteArray stateLine(const ChatModel &m);

Q_SIGNALS:
    // The run's time is over.
    void finished();

private:
    void watch(ChatModel &m);

    QString m_room;
    qint64 m_seconds = 0; // 0: until interrupted
    std::optional<QString> m_send;
};

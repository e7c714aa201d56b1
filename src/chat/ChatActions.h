// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChatConnection.h"
#include "J.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <functional>

// The member's actions in the chat: a message, a command, a quiz answer, a poll vote, a reaction, a
// VIP draw entry, a report. Each posts one action through the connection; when the service refuses
// or the network fails, the status line says why; otherwise what changed is told, and sends,
// commands, answers and reactions are followed by one fetch. The actions end only with their owner.
class ChatActions : public QObject
{
    Q_OBJECT
public:
    ChatActions(ChatConnection &connection, ChatConnection::Fetch fetch, QObject *parent = nullptr);

    // A message of the member's is on its way.
    bool sending() const { return m_sending > 0; }

    // True when the service accepted the message.
    QCoro::Task<bool> send(QString text, qint64 replyTo);
    // send() with `sending` counted, ending with sendDone.
    void submit(const QString &text, qint64 replyTo);
    QCoro::Task<> command(QString text);
    QCoro::Task<> answer(QString choice);
    QCoro::Task<> vote(qint64 option);
    QCoro::Task<> react(qint64 id, QString emoji);
    QCoro::Task<> enterDraw(QString code);
    QCoro::Task<> report(qint64 id);

Q_SIGNALS:
    // The status line's new text.
    void statusSaid(const QString &text);
    void sendingChanged();
    void sendDone(bool ok);
    // The service took the member's quiz answer: what it said of it, for the status line.
    void quizAnswered(const QString &verdict);
    // The service took the member's vote: the poll as it stands now.
    void voted(const J &poll);

private:
    // Posts `keys`; on a refusal or a network failure the status line shows `prefix` and why;
    // otherwise `apply` reads the answer, then one fetch follows when `then` says so. True when the
    // action went through.
    enum class Then { Done, Fetch };
    QCoro::Task<bool> act(QJsonObject keys, std::function<void(const J &)> apply, Then then, QString prefix = {});
    QCoro::Task<> submitTask(QString text, qint64 replyTo);

    ChatConnection &m_connection;
    ChatConnection::Fetch m_fetch;
    int m_sending = 0; // the member's messages on their way
    Tasks m_life{this};
};

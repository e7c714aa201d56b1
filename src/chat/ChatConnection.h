// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Answer.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QWebSocket>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The chat's two ways to the service for one channel: the request envelope of the chat endpoint,
// and two loops on the program's clock: start-up then a fetch every 8 to 10.5 s (every 60 s while
// the socket runs), and the receive-only socket, opened again 15 s after it fails or stays silent
// for a minute. What a fetch applies is the model's; the start-up answer and each socket frame are
// handed to it as they come.
class ChatConnection : public QObject
{
    Q_OBJECT
public:
    // One fetch and its application.
    using Fetch = std::function<QCoro::Task<>(Tasks::Token)>;

    explicit ChatConnection(Fetch fetch, QObject *parent = nullptr);
    ~ChatConnection() override;

    QString channel() const { return m_channel; }
    // The channel of the next start and of every request.
    void setChannel(const QString &channel) { m_channel = channel; }
    // The loops of start() run.
    bool running() const { return m_working; }
    // A socket was opened and has not failed or been cancelled.
    bool socketRunning() const { return !m_ws.isNull(); }
    // ... and its handshake is done.
    bool socketConnected() const { return m_ws && m_ws->state() == QAbstractSocket::ConnectedState; }

    // Starts the two loops; stop() cancels them, the fetches they started and the socket.
    void start();
    void stop();

    // The request envelope: the action's keys with the channel (except for reactions), posted as
    // JSON to the chat endpoint with the live page as referer.
    QCoro::Task<Answer> request(QJsonObject keys, Tasks::Token token);
    // One fetch for the announcements of a step, after it. Those that come while it is pending join
    // it; one that comes once it was sent asks for the next, after its answer: the service may have
    // answered before what was announced began.
    void followUp();

Q_SIGNALS:
    // The start-up answer, when the service gave one.
    void booted(const J &answer);
    // One socket frame, decoded.
    void received(const J &frame);

private:
    QCoro::Task<> boot(Tasks::Token token);
    QCoro::Task<> socket(Tasks::Token token);
    // Closes the socket when its handshake is not answered in time after `opened`, or once it has been
    // silent too long (`heard`: when it last brought a frame).
    QCoro::Task<> watch(QPointer<QWebSocket> ws, qint64 opened, std::shared_ptr<const qint64> heard,
                        Tasks::Token token);
    QCoro::Task<> followUpTask(Tasks::Token token);
    void frame(const QString &text, const Tasks::Token &token);

    Fetch m_fetch;
    QString m_channel = u"pub"_s;
    enum class FollowUp { None, Pending, Sent };
    FollowUp m_followUp = FollowUp::None; // the announcements' fetch
    bool m_followUpAgain = false;         // another is asked for, after the one sent
    QPointer<QWebSocket> m_ws;
    bool m_working = false; // the loops of start() run
    Tasks m_work{this};     // the two loops and the fetches they trigger
};

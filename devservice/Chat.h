// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChatBot.h"
#include "ChatSockets.h"
#include "Reply.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>

class DevService;
struct RecordedRequest;

// The chat of the live page: "/chat/api.php" and its actions, the socket beside it, a bot, a poll,
// a quiz or a secret-word game, VIP draws, reactions and deletions, with VIP and VIP+ rooms that
// refuse other members. Tests and demos steer it with POST /_dev/chat, a JSON object whose keys
// act in this order: "reset" (true: the demo again), "clear" (true: no messages left), "vip"/"vipplus" (the member's
// flags), "rate" (bot messages per second, 0 to thousands), "tokens" ("ok", "refuse" or "empty"), "game" ("quiz",
// "word" or null: announced by a system message), "poll" ("open", "closed" or null), "draw" (true: a "Concours VIP"
// announcement), "say" (a message object, or a list of them, to post on "pub" as they are, "id" given or not), "refuse"
// (every fetch refused with this code; "" ends it), "delete" (a message id), "online" (the base counts of the three
// rooms, an object), "drop" (true: close every socket), "garbage" (true: frames to ignore),
// "silence" (true: the sockets open now stay open and get nothing more).
class Chat : public QObject
{
    Q_OBJECT
public:
    explicit Chat(DevService &service);

    void addRoutes();
    void reset();
    // The bot's pace in the demo, and after each reset.
    void setDemoRate(double perSecond);
    ChatSockets &sockets();

private:
    struct Message
    {
        QJsonObject j;
        QMap<QString, QSet<QString>> reactions; // emoji -> who reacted
        qint64 reactedAt = 0;                   // the reaction change that last touched it
    };
    struct Room
    {
        QList<Message> messages;
        QJsonArray deleted;
    };

    Reply api(const RecordedRequest &request);
    Reply act(const QString &action, const QJsonObject &body, const QByteArray &session);
    Reply steer(const RecordedRequest &request);
    Reply fetch(const QString &channel, qint64 since, const QByteArray &session);
    Reply send(const QString &channel, const QJsonObject &body);
    Reply answer(const QJsonObject &body, const QByteArray &session);
    Reply vote(const QJsonObject &body);
    Reply react(const QJsonObject &body);
    Reply enterDraw(const QJsonObject &body, const QByteArray &session);
    QString refusal(const QString &channel) const;

    qint64 post(const QString &channel, QJsonObject message);
    void announce(const QString &markdown);
    void judge(const QString &pseudo, const QString &text);
    void startGame(const QString &type);
    void setPoll(const QString &state);
    void deleteMessage(qint64 id);
    void sendOnline();
    QJsonObject reactionsOf(const Message &m) const;
    QJsonObject withReactions(const Message &m) const;
    QJsonObject pollRecord() const;
    qint64 online(const QString &channel) const;
    void demo();

    DevService &m_service;
    ChatSockets *m_sockets = nullptr;
    QHash<QString, Room> m_rooms;
    qint64 m_nextId = 1;
    bool m_vip = false;
    bool m_vipPlus = false;
    QString m_tokens;
    QString m_refuse; // every fetch refused with this code
    QJsonObject m_game;
    QString m_secret;
    QString m_correct;
    QSet<QByteArray> m_answered;
    QJsonObject m_poll; // without "mine"
    qint64 m_mine = -1;
    QString m_drawCode;
    QSet<QByteArray> m_entrants;
    QJsonObject m_onlineBase;
    qint64 m_reactionChanges = 0;
    // The last reaction change each member's fetches have brought, by session and room.
    QHash<QByteArray, qint64> m_reactionsSeen;
    double m_demoRate = 0;
    ChatBot m_bot;
    QTimer m_presence;
};

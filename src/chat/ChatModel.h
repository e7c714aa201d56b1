// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChatActions.h"
#include "ChatConnection.h"
#include "ChatDrafts.h"
#include "ChatHighlighter.h"
#include "ChatMessages.h"
#include "Rows.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The live chat of one chat panel: the channel's messages, the member's chat profile, the online
// count, a status line, the current game and poll and the reactions. It assembles the connection
// (start-up, fetches, socket), the message list and the member's actions, and applies what the
// service sends. The panel calls setRoom when it appears and stop when it goes.
class ChatModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatMessages *msgs READ msgs CONSTANT)
    Q_PROPERTY(QString online READ online NOTIFY onlineChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged) // a message of the member's is on its way
    Q_PROPERTY(QString channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(QString room READ room NOTIFY channelChanged)
    Q_PROPERTY(qint64 maxLen READ maxLen NOTIFY bootChanged)
    Q_PROPERTY(QStringList emojis READ emojis NOTIFY bootChanged)
    Q_PROPERTY(bool vipTab READ vipTab NOTIFY bootChanged)
    Q_PROPERTY(bool vipPlusTab READ vipPlusTab NOTIFY bootChanged)
    Q_PROPERTY(bool answered READ answered NOTIFY gameChanged)
    // The game bar: a title when a game runs ("" otherwise), and for a multiple-choice quiz its
    // choices as [{key, label}] in code-point order of their keys. Like the poll bar and the status
    // line, every text the service sent is shown cut as a message is (ChatMessages::shown).
    Q_PROPERTY(QString gameTitle READ gameTitle NOTIFY gameChanged)
    Q_PROPERTY(Rows *gameChoices READ gameChoices CONSTANT) // key, label: a quiz's choices
    // The poll bar: its question ("" when there is no poll), its option labels (with the check
    // mark and, once results show, the percentage) and whether it is closed.
    Q_PROPERTY(QString pollQuestion READ pollQuestion NOTIFY pollChanged)
    Q_PROPERTY(QStringList pollOptions READ pollOptions NOTIFY pollChanged)
    Q_PROPERTY(bool pollClosed READ pollClosed NOTIFY pollChanged)
    // The member's pseudo in the chat ("" until the start-up answer).
    Q_PROPERTY(QString pseudo READ pseudo NOTIFY bootChanged)
    // The panel shows the newest messages of the channel: mentions that come meanwhile are seen.
    Q_PROPERTY(bool watching READ watching WRITE setWatching NOTIFY watchingChanged)
    // Channel key -> the mentions of the member that came there while they looked elsewhere.
    Q_PROPERTY(QVariantMap mentions READ mentions NOTIFY mentionsChanged)
    // What the member wrote in each channel: drafts, and the messages sent for Up.
    Q_PROPERTY(ChatDrafts *drafts READ drafts CONSTANT)
public:
    explicit ChatModel(QObject *parent = nullptr);
    ~ChatModel() override;

    ChatMessages *msgs() { return &m_msgs; }
    const QList<Msg> &messages() const { return m_msgs.list(); }
    const J &me() const { return m_me; }
    QString online() const { return m_online; }
    QString status() const { return m_status; }
    bool sending() const { return m_actions.sending(); }
    QString channel() const { return m_connection.channel(); }
    QString room() const { return m_room; }
    qint64 maxLen() const { return m_maxLen; }
    QStringList emojis() const { return m_emojis; }
    bool vipTab() const { return m_me[u"is_vip"].b(); }
    bool vipPlusTab() const { return m_me[u"is_vip_plus"].b(); }
    bool answered() const { return m_answered; }
    const J &game() const { return m_game; }
    const J &poll_() const { return m_poll; }
    const QHash<qint64, J> &reacts() const { return m_msgs.reactions(); }
    qint64 since() const { return m_msgs.since(); }
    qint64 gameStarted() const { return m_gameStarted; }
    bool socketRunning() const { return m_connection.socketRunning(); }
    bool socketConnected() const { return m_connection.socketConnected(); }

    QString gameTitle() const;
    Rows *gameChoices() const { return m_choices; }
    QString pollQuestion() const { return m_poll.absent() ? QString() : u"📊 " + ChatMessages::shown(m_poll[u"q"].s()); }
    QStringList pollOptions() const;
    bool pollClosed() const { return m_poll[u"closed"].b(); }
    QString pseudo() const { return m_me[u"pseudo"].s(); }
    bool watching() const { return m_watching; }
    void setWatching(bool watching);
    QVariantMap mentions() const { return m_mentions; }
    ChatDrafts *drafts() { return &m_drafts; }

    Q_INVOKABLE void setRoom(const QString &room);
    Q_INVOKABLE void go(const QString &channel);
    Q_INVOKABLE void stop();

    // The member's actions (ChatActions).
    QCoro::Task<bool> send(QString text, qint64 replyTo) { return m_actions.send(text, replyTo); }
    QCoro::Task<> command(QString text) { return m_actions.command(text); }
    QCoro::Task<> answer(QString choice) { return m_actions.answer(choice); }
    QCoro::Task<> vote(qint64 option) { return m_actions.vote(option); }
    QCoro::Task<> react(qint64 id, QString emoji) { return m_actions.react(id, emoji); }
    QCoro::Task<> enterDraw(QString code) { return m_actions.enterDraw(code); }
    QCoro::Task<> report(qint64 id) { return m_actions.report(id); }

    // The panel's calls: each starts its own task. submit() ends with sendDone.
    Q_INVOKABLE void submit(const QString &text, qint64 replyTo) { m_actions.submit(text, replyTo); }
    Q_INVOKABLE void runCommand(const QString &text) { command(text); }
    Q_INVOKABLE void answerQuiz(const QString &choice) { answer(choice); }
    Q_INVOKABLE void votePoll(int option) { vote(option); }
    Q_INVOKABLE void reactTo(qint64 id, const QString &emoji) { react(id, emoji); }
    Q_INVOKABLE void enterDrawWith(const QString &code) { enterDraw(code); }
    Q_INVOKABLE void reportMessage(qint64 id) { report(id); }

    // The send rule's text: spaces and tabs trimmed at both ends, cut to `maxLen` grapheme
    // clusters; "" when nothing is left to send.
    Q_INVOKABLE static QString sendable(const QString &text, qint64 maxLen);
    // The length of a text in grapheme clusters, as `maxLen` counts it.
    Q_INVOKABLE static qint64 length(const QString &text);
    // The field's text after an edit, within `maxLen`: of what the edit brought in, only what fits
    // is taken; the rest of the text stays as it was.
    Q_INVOKABLE static QString fitted(const QString &before, const QString &after, qint64 maxLen);

    // One socket frame, decoded; a list of message objects; a fetch answer: as the loops apply them.
    void event(const J &frame);
    void add(const QList<J> &objects);
    // `withPoll` false keeps the poll shown: a vote answered while the fetch was on its way is newer.
    void applyFetch(const J &answer, bool withPoll = true);

    // One fetch and its application.
    QCoro::Task<> poll(Tasks::Token token);

Q_SIGNALS:
    void onlineChanged();
    void statusChanged();
    void sendingChanged();
    void channelChanged();
    void bootChanged();
    void gameChanged();
    void pollChanged();
    void watchingChanged();
    void mentionsChanged();
    void sendDone(bool ok);

private:
    void applyBoot(const J &answer);
    void setStatus(const QString &text);
    void setOnline(const J &count);
    void setGame(const J &game);
    void setPoll(const J &poll);
    void setAnswered(bool answered);
    void quizAnswered(const QString &verdict);
    void voted(const J &poll);
    // The member's words and ignored pseudos, as the settings hold them now.
    void applySettings();
    // A message calls the member: counted while they look elsewhere, told on the desktop.
    void called(const J &msg, const ChatHighlighter::Verdict &verdict);
    void seeMentions();
    // A quiz's choices, {key, label}, in the order of their keys.
    static QList<J> quizChoices(const J &game);

    ChatHighlighter m_highlighter;
    ChatMessages m_msgs;
    ChatConnection m_connection;
    ChatActions m_actions;
    J m_me;
    QString m_online;
    QString m_status;
    QString m_room = u"pub"_s;
    qint64 m_maxLen = 200;
    J m_game;
    Rows *m_choices;
    J m_poll;
    qint64 m_votes = 0; // votes answered, to tell a fetch asked before one
    QStringList m_emojis;
    bool m_answered = false;
    QString m_verdict; // the status line's text when it tells how the member answered the game
    qint64 m_gameStarted = 0;
    bool m_watching = true;
    QVariantMap m_mentions;
    ChatDrafts m_drafts;
};

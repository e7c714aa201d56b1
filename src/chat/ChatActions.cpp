// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatActions.h"

#include <QPointer>

#include <coroutine>

using namespace Qt::StringLiterals;

// Turns each member action into a JSON object and a callback and runs both through act(), which
// posts the object, then either reports the failure on the status line or lets the callback turn
// the answer into a signal. Then::Fetch adds one fetch after the callback, while Then::Done ends
// there. submit() wraps send() to keep the sending count and finish with sendDone. An answer that
// arrives once its m_life token is dead reaches neither the callback nor the status line.
ChatActions::ChatActions(ChatConnection &connection, ChatConnection::Fetch fetch, QObject *parent)
    : QObject(parent), m_connection(connection), m_fetch(std::move(fetch))
{
}

QCoro::Task<bool> ChatActions::act(QJsonObject keys, std::function<void(const J &)> apply, Then then, QString prefix)
{
    // Taken before the wait and tested right after it, because the callback, the signals and
    // m_fetch all need this object, which may be gone by then.
    const Tasks::Token token = m_life.token();
    const Answer answer = co_await m_connection.request(keys, token);
    if (!token.live())
        co_return false;
    if (!answer.ok()) {
        Q_EMIT statusSaid(prefix + answer.text());
        co_return false;
    }
    // Runs before the fetch, whose outcome does not alter the result: true means only that the
    // service accepted the action.
    apply(answer.json);
    if (then == Then::Fetch)
        co_await m_fetch(token);
    co_return true;
}

QCoro::Task<bool> ChatActions::send(QString text, qint64 replyTo)
{
    const QJsonObject keys{{u"action"_s, u"send"_s}, {u"message"_s, text}, {u"reply_to"_s, replyTo}};
    // An accepted message clears the status line, so an earlier error does not linger.
    const std::function<void(const J &)> apply = [this](const J &) { Q_EMIT statusSaid({}); };
    co_return co_await act(keys, apply, Then::Fetch, u"Message non envoyé : "_s);
}

QCoro::Task<> ChatActions::submitTask(QString text, qint64 replyTo)
{
    // send() returns false for a refusal and for a dead token alike, so this guarded pointer
    // decides whether the members may still be touched.
    const QPointer<ChatActions> self = this;
    // A count rather than a flag: two overlapping submits take it through 1, 2, 1, 0, and
    // sending() stays true until the second has ended, its fetch included.
    ++m_sending;
    Q_EMIT sendingChanged();
    const bool ok = co_await send(text, replyTo);
    if (!self)
        co_return;
    --m_sending;
    Q_EMIT sendingChanged();
    Q_EMIT sendDone(ok);
}

void ChatActions::submit(const QString &text, qint64 replyTo)
{
    submitTask(text, replyTo);
}

QCoro::Task<> ChatActions::command(QString text)
{
    const QJsonObject keys{{u"action"_s, u"send"_s}, {u"message"_s, text}, {u"reply_to"_s, 0}};
    const std::function<void(const J &)> apply = [this](const J &answer) { Q_EMIT statusSaid(answer[u"info"].s()); };
    co_await act(keys, apply, Then::Fetch);
}

QCoro::Task<> ChatActions::answer(QString choice)
{
    const QJsonObject keys{{u"action"_s, u"quiz_answer"_s}, {u"answer"_s, choice}};
    const std::function<void(const J &)> apply = [this](const J &answer) {
        const QString info = answer[u"info"].s();
        // The service's own text wins; the won flag matters only when info is empty.
        Q_EMIT quizAnswered(!info.isEmpty()          ? info
                                : answer[u"won"].b() ? u"Bonne réponse !"_s
                                                     : u"Mauvaise réponse…"_s);
    };
    co_await act(keys, apply, Then::Fetch);
}

QCoro::Task<> ChatActions::vote(qint64 option)
{
    const QJsonObject keys{{u"action"_s, u"poll_vote"_s}, {u"opt"_s, option}};
    const std::function<void(const J &)> apply = [this](const J &answer) { Q_EMIT voted(answer[u"cpoll"]); };
    // No fetch follows, since the answer itself carries the poll that voted() hands on.
    co_await act(keys, apply, Then::Done);
}

QCoro::Task<> ChatActions::react(qint64 id, QString emoji)
{
    const QJsonObject keys{{u"action"_s, u"react"_s}, {u"msg_id"_s, id}, {u"emoji"_s, emoji}};
    const std::function<void(const J &)> apply = [](const J &) {};
    co_await act(keys, apply, Then::Fetch);
}

QCoro::Task<> ChatActions::enterDraw(QString code)
{
    const QJsonObject keys{{u"action"_s, u"vipcode"_s}, {u"code"_s, code}};
    const std::function<void(const J &)> apply = [this](const J &answer) {
        const QString info = answer[u"info"].s();
        Q_EMIT statusSaid(!info.isEmpty() ? info : u"🎁 Tu participes !"_s);
    };
    co_await act(keys, apply, Then::Done);
}

QCoro::Task<> ChatActions::report(qint64 id)
{
    const QJsonObject keys{
        {u"action"_s, u"report"_s}, {u"msg_id"_s, id}, {u"reason"_s, u"Signalé depuis l'appli Mac"_s}};
    const std::function<void(const J &)> apply = [this](const J &) {
        Q_EMIT statusSaid(u"Merci, le message a été signalé à la modération."_s);
    };
    co_await act(keys, apply, Then::Done);
}

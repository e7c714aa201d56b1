// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThreadModel.h"

#include "Blanks.h"
#include "Clock.h"
#include "Endpoints.h"
#include "MemberLog.h"
#include "Site.h"
#include "Social.h"

using namespace Qt::StringLiterals;

// Keeps one conversation's messages up to date and sends what the member writes: poll repeats
// load, which appends what is newer than m_since, and post calls load as well once its message has
// gone. m_conv decides whether the service is asked at all for messages and how a sent one is
// addressed. Requests carry a token of m_tasks, and an answer that comes after the token has died
// is dropped.
ThreadModel::ThreadModel(QObject *parent)
    : QObject(parent),
      m_msgs(new Rows(
          {{"mine", [](const J &m) -> QVariant { return m[u"mine"].b(); }},
           {"text", [](const J &m) -> QVariant { return m[u"deleted"].b() ? u"Message supprimé"_s : m[u"body"].s(); }},
           {"when", [](const J &m) -> QVariant { return m[u"when"].s(); }}},
          this))
{
}

void ThreadModel::setConv(qint64 conv)
{
    if (conv == m_conv)
        return;
    m_conv = conv;
    Q_EMIT convChanged();
}

void ThreadModel::start()
{
    m_tasks.stop();
    // The token is taken after the stop, so the loop of an earlier start ends and one alone goes
    // on polling.
    poll(m_tasks.token());
}

QCoro::Task<> ThreadModel::poll(Tasks::Token token)
{
    while (token.live()) {
        co_await load();
        // The pause runs from the end of a load, so a slow answer delays the next poll instead of
        // overlapping it.
        const bool slept = co_await Clock::instance().sleep(pollMs, token);
        if (!slept)
            co_return;
    }
}

QCoro::Task<> ThreadModel::load()
{
    if (m_conv < 1)
        co_return;
    const Tasks::Token token = m_tasks.token();
    const QString path =
        Endpoints::dm + u"?a=thread&c=" + QString::number(m_conv) + u"&since=" + QString::number(m_since);
    const Answer answer = co_await Site::api(path, std::nullopt, {}, {}, token);
    if (!token.live() || !answer.ok())
        co_return;
    // Only newer messages are taken: one already shown is never changed, a repeat never added.
    QList<J> newer;
    for (const J &m : answer.json[u"msgs"].arr()) {
        const qint64 id = m[u"id"].i();
        // poll and post can each have a load under way with the same since: when both bring 41
        // after 40, the second finds m_since at 41 and skips it. Ids must come in rising order, as
        // a 42 listed after 43 would be skipped too.
        if (id <= m_since)
            continue;
        m_since = id;
        newer.append(m);
    }
    m_msgs->append(newer);
}

QCoro::Task<> ThreadModel::post(QString text)
{
    const QString body = trimBlanks(text);
    if (body.isEmpty())
        co_return;
    Site::Fields fields{{u"a"_s, u"send"_s}};
    if (m_conv < 1)
        fields.append({u"to"_s, m_name});
    else
        fields.append({u"c"_s, QString::number(m_conv)});
    fields.append({{u"body"_s, body}, {u"kind"_s, u"text"_s}});
    const Tasks::Token token = m_tasks.token();
    // A count and not a flag: with two messages on their way, the first answer leaves 1 and
    // sending stays true.
    ++m_sending;
    Q_EMIT sendingChanged();
    const Answer answer = co_await Social::post(Endpoints::dm, fields, token);
    if (!token.live())
        co_return;
    --m_sending;
    Q_EMIT sendingChanged();
    if (!answer.ok()) {
        qCInfo(lcMember) << "send refused:" << (answer.error ? answer.error->code : answer.failure);
        setStatus(u"Message non envoyé : "_s + answer.text());
        co_return;
    }
    setStatus({});
    Q_EMIT sent();
    const qint64 conv = answer.json[u"conv"].i();
    // The number must be set before the load below, which asks nothing while m_conv is under 1.
    if (conv > 0)
        setConv(conv);
    co_await load();
}

QCoro::Task<> ThreadModel::act(QString action, Site::Fields fields)
{
    if (m_conv < 1)
        co_return;
    fields.prepend({u"c"_s, QString::number(m_conv)});
    fields.prepend({u"a"_s, action});
    const Tasks::Token token = m_tasks.token();
    const Answer answer = co_await Social::post(Endpoints::dm, fields, token);
    if (!token.live())
        co_return;
    if (!answer.ok())
        qCInfo(lcMember) << action << "refused:" << (answer.error ? answer.error->code : answer.failure);
    const QString msg = answer.json[u"msg"].s();
    setStatus(!answer.ok() ? answer.text() : msg.isEmpty() ? u"C'est fait."_s : msg);
    if (answer.ok() && action == u"block" && !m_blocked) {
        m_blocked = true;
        Q_EMIT blockedChanged();
    }
}

void ThreadModel::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

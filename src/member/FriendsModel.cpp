// SPDX-License-Identifier: GPL-3.0-or-later
#include "FriendsModel.h"

#include "Blanks.h"
#include "Endpoints.h"
#include "MemberLog.h"
#include "Site.h"
#include "Social.h"

using namespace Qt::StringLiterals;

namespace {
QVariant name(const J &j)
{
    return j[u"name"].s();
}
QVariant avatar(const J &j)
{
    return j[u"avatar"].s();
}
} // namespace

FriendsModel::FriendsModel(QObject *parent)
    : QObject(parent),
      m_requests(new Rows(
          {{"uid", [](const J &j) -> QVariant { return j[u"id"].s(); }}, {"name", name}, {"avatar", avatar}}, this)),
      m_friends(new Rows(
          {{"name", name}, {"avatar", avatar}, {"online", [](const J &j) -> QVariant { return j[u"online"].b(); }}},
          this))
{
}

void FriendsModel::add(const QString &pseudo)
{
    const QString to = trimBlanks(pseudo);
    if (!to.isEmpty())
        act(u"add"_s, {{u"to"_s, to}});
}

QCoro::Task<> FriendsModel::load()
{
    // The token is taken before the wait, so an answer that comes back when it is no longer live
    // leaves the rows and counts as they were.
    const Tasks::Token token = m_tasks.token();
    m_load.begin();
    const Answer answer = co_await Site::api(Endpoints::friends, std::nullopt, {}, {}, token);
    // The order counts: a token no longer live returns before end() is called. When end() gives
    // false, the old rows stay.
    if (!token.live() || !m_load.end(answer))
        co_return;
    // count() and limit() read from this answer, so it must be stored before loaded() makes their
    // bindings read again.
    m_answer = answer.json;
    m_requests->replace(m_answer[u"in"].arr());
    m_friends->replace(m_answer[u"friends"].arr());
    Q_EMIT loaded();
}

QCoro::Task<> FriendsModel::act(QString action, Site::Fields fields)
{
    const Tasks::Token token = m_tasks.token();
    // The action goes before the caller's own fields: add("Zoé") posts a=add, then to=Zoé.
    fields.prepend({u"a"_s, action});
    const Answer answer = co_await Social::post(Endpoints::friends, fields, token);
    if (!token.live())
        co_return;
    if (!answer.ok())
        qCInfo(lcMember) << "friends" << action << "refused:" << (answer.error ? answer.error->code : answer.failure);
    // Set before the reload, so the outcome is told without waiting for the list.
    setStatus(answer.ok() ? answer.json[u"msg"].s() : answer.text());
    // Reloads after a refusal too, since the lists on screen may be older than what the service
    // holds.
    co_await load();
}

void FriendsModel::setStatus(const QString &status)
{
    // An unchanged text emits nothing: the same refusal twice in a row is announced once.
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

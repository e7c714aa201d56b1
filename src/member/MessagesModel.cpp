// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessagesModel.h"

#include "Blanks.h"
#include "Clock.h"
#include "Endpoints.h"
#include "MemberLog.h"
#include "PercentEncode.h"
#include "Site.h"
#include "UnreadMemory.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The count follows the name only from 1 up: "Zoé" with 3 unread gives "Zoé  (3)", with 0 just
// "Zoé".
QString convTitle(const J &c)
{
    const QString name = c[u"with"][u"name"].s();
    const qint64 unread = c[u"unread"].i();
    return unread >= 1 ? name + u"  (" + QString::number(unread) + u')' : name;
}
} // namespace

MessagesModel::MessagesModel(QObject *parent)
    : QObject(parent),
      m_convs(new Rows({{"conv", [](const J &c) -> QVariant { return c[u"id"].i(); }},
                        {"name", [](const J &c) -> QVariant { return c[u"with"][u"name"].s(); }},
                        {"avatar", [](const J &c) -> QVariant { return c[u"with"][u"avatar"].s(); }},
                        {"title", [](const J &c) -> QVariant { return convTitle(c); }},
                        {"preview",
                         [](const J &c) -> QVariant {
                             return QString((c[u"mine"].b() ? u"Toi : "_s : QString()) + c[u"last"].s());
                         }}},
                       this))
{
}

void MessagesModel::start()
{
    // Ends an earlier loop first, so a second start() does not leave two of them polling. The
    // token is taken after stop(), or it would belong to the round just ended.
    m_tasks.stop();
    poll(m_tasks.token());
}

QCoro::Task<> MessagesModel::poll(Tasks::Token token)
{
    while (token.live()) {
        // The wait starts only once the reload is over, so the rounds of one loop never overlap; a
        // slow answer simply delays the next round.
        co_await reload();
        const bool slept = co_await Clock::instance().sleep(listPollMs, token);
        if (!slept)
            co_return;
    }
}

QCoro::Task<> MessagesModel::reload()
{
    const Tasks::Token token = m_tasks.token();
    const Answer answer = co_await Site::api(Endpoints::dm + u"?a=list", std::nullopt, {}, {}, token);
    // A failed round leaves the last list on screen, and the loop asks again after the wait.
    if (!token.live() || !answer.ok())
        co_return;
    setConvs(answer.json[u"convs"].arr());
}

// The conversation on screen is read as it arrives: a list that still counts it (fetched before its
// thread, or before the notification's conversation was opened) shows it read, as the service will.
void MessagesModel::setConvs(QList<J> rows)
{
    int unread = 0;
    for (J &row : rows) {
        if (m_selected && m_conv > 0 && row[u"id"].i() == m_conv && row[u"unread"].i() != 0) {
            QJsonObject read = row.value().toObject();
            read[u"unread"_s] = 0;
            row = J(read);
        }
        unread = UnreadMemory::addCount(unread, row[u"unread"].i());
    }
    m_convs->replace(rows);
    // Told at each answer: the sidebar's own count may be older than this list.
    m_unread = unread;
    Q_EMIT unreadChanged();
}

QString MessagesModel::cleanPseudo(const QString &typed)
{
    // Blanks are trimmed once the at signs are gone too: "@ Zoé" is Zoé, and " @ " nobody.
    return trimBlanks(QString(typed).remove(u'@'));
}

QCoro::Task<> MessagesModel::open(QString who)
{
    const QString pseudo = cleanPseudo(who);
    if (pseudo.isEmpty())
        co_return;
    const Tasks::Token token = m_tasks.token();
    const Answer answer =
        co_await Site::api(Endpoints::dm + u"?a=who&p=" + percentEncode(pseudo), std::nullopt, {}, {}, token);
    if (!token.live())
        co_return;
    if (!answer.ok()) {
        qCInfo(lcMember) << "who refused:" << (answer.error ? answer.error->code : answer.failure);
        setNote(answer.text());
        co_return;
    }
    const qint64 conv = answer.json[u"conv"].i();
    // Not being allowed to write stops the opening only when no conversation exists: can=false
    // with conv=12 still opens 12, while can=false with conv=0 shows the reason.
    if (!answer.json[u"can"].b() && conv == 0) {
        const QString why = answer.json[u"why"].s();
        setNote(why.isEmpty() ? u"Tu ne peux pas lui écrire pour le moment."_s : why);
        co_return;
    }
    setNote({});
    Q_EMIT opened();
    // conv may be 0 here, for a conversation not yet begun; threadKey() is then "0" followed by
    // the pseudonym.
    select(conv, pseudo);
}

void MessagesModel::select(qint64 conv, const QString &name)
{
    if (m_selected && conv == m_conv && name == m_name)
        return; // the conversation on screen stays as it is
    m_selected = true;
    m_conv = conv;
    m_name = name;
    m_friends = false;
    setConvs(m_convs->items()); // opening it reads it: its count goes at once
    Q_EMIT selectionChanged();
}

void MessagesModel::showFriends()
{
    // m_conv and m_name keep their values, but with m_selected off select() no longer returns
    // early, so the same conversation can be opened again from the friends panel.
    m_selected = false;
    m_friends = true;
    Q_EMIT selectionChanged();
}

void MessagesModel::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

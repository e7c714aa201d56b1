// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ListLoad.h"
#include "Rows.h"
#include "Site.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

using namespace Qt::StringLiterals;

// The friends panel: how many friends out of how many allowed, the requests received and the
// friends, and the actions add, accept and decline, each followed by a reload.
class FriendsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY loaded)
    Q_PROPERTY(int limit READ limit NOTIFY loaded)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(Rows *requests READ requests CONSTANT)     // uid, name, avatar
    Q_PROPERTY(Rows *friends READ friends CONSTANT)       // name, avatar, online
    Q_PROPERTY(ListLoad *listLoad READ listLoad CONSTANT) // the list's load, for the line about it
public:
    explicit FriendsModel(QObject *parent = nullptr);

    int count() const { return int(m_answer[u"count"].i()); }
    int limit() const { return int(m_answer[u"limit"].i()); }
    QString status() const { return m_status; }
    Rows *requests() const { return m_requests; }
    Rows *friends() const { return m_friends; }
    ListLoad *listLoad() { return &m_load; }

    Q_INVOKABLE void start() { load(); }
    Q_INVOKABLE void stop() { m_tasks.stop(); }
    // A friend request to this pseudonym, trimmed; nothing when only blanks remain.
    Q_INVOKABLE void add(const QString &pseudo);
    Q_INVOKABLE void accept(const QString &uid) { act(u"accept"_s, {{u"uid"_s, uid}}); }
    Q_INVOKABLE void decline(const QString &uid) { act(u"decline"_s, {{u"uid"_s, uid}}); }

    QCoro::Task<> load();
    QCoro::Task<> act(QString action, Site::Fields fields);

Q_SIGNALS:
    void loaded();
    void statusChanged();

private:
    void setStatus(const QString &status);

    J m_answer;
    QString m_status;
    Rows *m_requests;
    Rows *m_friends;
    ListLoad m_load{this};
    Tasks m_tasks{this};
};

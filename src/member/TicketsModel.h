// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ListLoad.h"
#include "Rows.h"
#include "Site.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The tickets page's list: the member's tickets, the categories of a new one and the token that
// creating one takes; and creating one, with its photos.
class TicketsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Rows *tickets READ tickets CONSTANT) // ticket, title, detail
    Q_PROPERTY(Rows *cats READ cats CONSTANT)       // key, text
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(ListLoad *listLoad READ listLoad CONSTANT)       // the list's load, for the line about it
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged) // a new ticket is on its way
    // The ticket the member has open (0: none): what the list says of it is what the member saw.
    Q_PROPERTY(qint64 open READ open WRITE setOpen NOTIFY openChanged)
public:
    explicit TicketsModel(QObject *parent = nullptr);

    Rows *tickets() const { return m_tickets; }
    Rows *cats() const { return m_cats; }
    bool loaded() const { return !m_data.absent(); }
    ListLoad *listLoad() { return &m_load; }
    bool sending() const { return m_sending > 0; }
    qint64 open() const { return m_open; }
    void setOpen(qint64 ticket);

    Q_INVOKABLE void start() { load(); }
    Q_INVOKABLE void stop() { m_tasks.stop(); }
    Q_INVOKABLE void reload() { load(); }
    // Sends the texts as typed; created or failed follows.
    Q_INVOKABLE void create(const QString &cat, const QString &subject, const QString &body, const QString &target,
                            const QStringList &photos);
    // The open ticket showed this status: its row says the same, without waiting for a reload.
    Q_INVOKABLE void follow(qint64 ticket, const QString &statusLabel);
    // The index of the category of this key in cats; -1 when none has it.
    Q_INVOKABLE int catIndex(const QString &key) const;

    QCoro::Task<> load();
    QCoro::Task<> send(Site::Fields fields, QStringList photos);

Q_SIGNALS:
    void loadedChanged();
    // The new ticket's id, 0 when the service gave none.
    void created(qint64 id);
    void failed(const QString &error);
    void sendingChanged();
    void openChanged();

private:
    void markSeen();

    J m_data;
    qint64 m_open = 0;
    Rows *m_tickets;
    Rows *m_cats;
    ListLoad m_load{this};
    int m_sending = 0; // new tickets on their way
    Tasks m_tasks{this};
};

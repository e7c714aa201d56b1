// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Rows.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// One ticket on screen: its title and status, the exchange with the staff and the photos of each
// message, and the member's answer with its photos.
class TicketModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 ticket MEMBER m_id NOTIFY ticketChanged)
    Q_PROPERTY(QString title READ title NOTIFY loaded)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY loaded)
    Q_PROPERTY(bool canReply READ canReply NOTIFY loaded)
    Q_PROPERTY(bool closed READ closed NOTIFY loaded)
    Q_PROPERTY(Rows *msgs READ msgs CONSTANT) // staff, header, body, photos (addresses)
public:
    explicit TicketModel(QObject *parent = nullptr);

    QString title() const;
    QString statusLabel() const { return m_data[u"ticket"][u"status_label"].s(); }
    bool canReply() const { return m_data[u"can_reply"].b(); }
    bool closed() const { return m_data[u"ticket"][u"status"].s() == u"closed"; }
    Rows *msgs() const { return m_msgs; }

    // Loads the ticket, then again every 10 s until stop, so that the staff's answers come in.
    Q_INVOKABLE void start() { watch(); }
    Q_INVOKABLE void stop() { m_tasks.stop(); }
    // Sends the answer as typed; sent, then replied once the ticket is loaded again, or failed.
    Q_INVOKABLE void reply(const QString &body, const QStringList &photos) { send(body, photos); }

    // The address of a photo of a message, "" when the id makes none.
    static QString photoAddress(const QString &fileId);
    QCoro::Task<> load();
    QCoro::Task<> watch();
    static constexpr qint64 reloadMs = 10'000;
    QCoro::Task<> send(QString body, QStringList photos);

Q_SIGNALS:
    void ticketChanged();
    void loaded();
    void sent();
    void replied();
    // A reload of the watch brought messages the member had not been shown.
    void grew();
    void failed(const QString &error);

private:
    qint64 m_id = 0;
    J m_data;
    Rows *m_msgs;
    Tasks m_tasks{this};
};

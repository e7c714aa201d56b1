// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Rows.h"
#include "Site.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

using namespace Qt::StringLiterals;

// One conversation on screen: its messages, oldest first, polled for newer ones while it is shown;
// sending, blocking and reporting. A conversation not yet begun (conv below 1) asks nothing of the
// service until the first message sent gives it its number.
class ThreadModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 conv READ conv WRITE setConv NOTIFY convChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY nameChanged)
    Q_PROPERTY(Rows *msgs READ msgs CONSTANT) // mine, text, when
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged) // a message is on its way
    // The member blocked the other one here; the service offers no way back but its web site.
    Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged)
public:
    static constexpr qint64 pollMs = 5'000;

    explicit ThreadModel(QObject *parent = nullptr);

    qint64 conv() const { return m_conv; }
    void setConv(qint64 conv);
    QString name() const { return m_name; }
    Rows *msgs() const { return m_msgs; }
    QString status() const { return m_status; }
    bool sending() const { return m_sending > 0; }
    bool blocked() const { return m_blocked; }
    qint64 since() const { return m_since; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop() { m_tasks.stop(); }
    Q_INVOKABLE void send(const QString &text) { post(text); }
    Q_INVOKABLE void block() { act(u"block"_s, {}); }
    Q_INVOKABLE void report() { act(u"report"_s, {{u"reason"_s, u"Signalé depuis l'appli Mac"_s}}); }

    QCoro::Task<> load();
    QCoro::Task<> post(QString text);
    QCoro::Task<> act(QString action, Site::Fields fields);

Q_SIGNALS:
    void convChanged();
    void nameChanged();
    void statusChanged();
    void sendingChanged();
    void blockedChanged();
    // The message went: the composer empties.
    void sent();

private:
    QCoro::Task<> poll(Tasks::Token token);
    void setStatus(const QString &status);

    qint64 m_conv = 0;
    QString m_name;
    qint64 m_since = 0;
    QString m_status;
    int m_sending = 0; // messages on their way
    bool m_blocked = false;
    Rows *m_msgs;
    Tasks m_tasks{this};
};

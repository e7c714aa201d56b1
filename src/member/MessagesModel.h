// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Rows.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The messages screen: the member's conversations, polled while the screen is shown, and what
// the right side shows: one conversation, the friends panel or nothing.
class MessagesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Rows *convs READ convs CONSTANT) // conv, name, avatar, title, preview
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY selectionChanged)
    Q_PROPERTY(qint64 conv READ conv NOTIFY selectionChanged)
    Q_PROPERTY(QString name READ name NOTIFY selectionChanged)
    // Another key is another conversation on screen, with a fresh state.
    Q_PROPERTY(QString threadKey READ threadKey NOTIFY selectionChanged)
    Q_PROPERTY(bool friends READ friends NOTIFY selectionChanged)
    // What the conversations shown leave unread, all together.
    Q_PROPERTY(int unread READ unread NOTIFY unreadChanged)
public:
    static constexpr qint64 listPollMs = 30'000;

    explicit MessagesModel(QObject *parent = nullptr);

    Rows *convs() const { return m_convs; }
    QString note() const { return m_note; }
    bool selected() const { return m_selected; }
    qint64 conv() const { return m_conv; }
    QString name() const { return m_name; }
    QString threadKey() const { return m_selected ? QString::number(m_conv) + m_name : QString(); }
    bool friends() const { return m_friends; }
    int unread() const { return m_unread; }

    // The screen is shown: the list is polled until stop().
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop() { m_tasks.stop(); }
    // Opens the conversation with the member of this pseudonym (at signs and outer blanks are
    // dropped), or says why it cannot.
    Q_INVOKABLE void write(const QString &who) { open(who); }
    Q_INVOKABLE void select(qint64 conv, const QString &name);
    Q_INVOKABLE void showFriends();

    static QString cleanPseudo(const QString &typed);
    QCoro::Task<> open(QString who);
    QCoro::Task<> reload();

Q_SIGNALS:
    void noteChanged();
    void selectionChanged();
    void unreadChanged();
    // The typed pseudonym was taken: the field empties.
    void opened();

private:
    QCoro::Task<> poll(Tasks::Token token);
    void setNote(const QString &note);
    void setConvs(QList<J> rows);

    Rows *m_convs;
    QString m_note;
    bool m_selected = false;
    qint64 m_conv = 0;
    QString m_name;
    bool m_friends = false;
    int m_unread = 0;
    Tasks m_tasks{this};
};

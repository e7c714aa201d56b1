// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"
#include "Page.h"
#include "Tasks.h"
#include "UnreadAlert.h"
#include "UnreadMemory.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <array>

class AppState;
class QJSEngine;
class QQmlEngine;

// What is new on the member pages, for the sidebar, whatever page is shown: unread messages (the
// conversations' own counts), notifications this profile has not shown yet, tickets whose status
// changed, or that had a message, since the member last had them open. While signed in, each list is asked for once a
// minute, except while its own page is shown (that page asks for it itself); nothing is ever reported to the service as
// seen. A count that grows announces what arrived (arrived), for the desktop.
class UnreadCounts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int messages READ messages NOTIFY countsChanged)
    Q_PROPERTY(int notifs READ notifs NOTIFY countsChanged)
    Q_PROPERTY(int tickets READ tickets NOTIFY countsChanged)
    // Each sidebar page's count, in the pages' order (0 for a page without one).
    Q_PROPERTY(QList<int> byPage READ byPage NOTIFY countsChanged)
    Q_PROPERTY(bool desktopAlerts READ desktopAlerts WRITE setDesktopAlerts NOTIFY desktopAlertsChanged)
    // What a clicked desktop notification asks its page to open; the page takes it (clearWanted).
    Q_PROPERTY(qint64 wantedConv READ wantedConv NOTIFY wantedChanged)
    Q_PROPERTY(QString wantedName READ wantedName NOTIFY wantedChanged)
    Q_PROPERTY(qint64 wantedTicket READ wantedTicket NOTIFY wantedChanged)
public:
    static constexpr qint64 pollMs = 60'000;
    // Arrivals one reading tells one by one; more are told in one summary.
    static constexpr qsizetype maxToldPerPoll = 3;

    // No default: QML must take the one instance from create(), not make its own.
    explicit UnreadCounts(QObject *parent);
    ~UnreadCounts() override;

    // The program's one, made before any QML; QML without one (screen tests) gets a fresh one.
    static UnreadCounts *instance() { return s_instance; }
    static UnreadCounts *create(QQmlEngine *, QJSEngine *);

    // Follows who is signed in and the page shown; show() switches its pages.
    void follow(AppState *app);
    void setSignedIn(bool signedIn);
    void setShownPage(Page::Value page);

    int messages() const { return m_counts[Messages]; }
    int notifs() const { return m_counts[Notifs]; }
    int tickets() const { return m_counts[Tickets]; }
    QList<int> byPage() const;
    bool desktopAlerts() const;
    void setDesktopAlerts(bool on);

    qint64 wantedConv() const { return m_wantedConv; }
    QString wantedName() const { return m_wantedName; }
    qint64 wantedTicket() const { return m_wantedTicket; }
    Q_INVOKABLE void clearWanted();
    // The tickets page, when it shows next (or now), opens this ticket.
    Q_INVOKABLE void wantTicket(qint64 ticket);
    // The messages page, while shown, tells what its own list leaves unread (the member reads there).
    Q_INVOKABLE void setMessagesOnPage(int unread);
    // The tickets page showed this ticket to the member: it no longer counts.
    Q_INVOKABLE void ticketSeen(qint64 ticket);

    // Shows the page of what arrived, with its conversation or ticket open.
    void show(const UnreadAlert &alert);

Q_SIGNALS:
    void countsChanged();
    void desktopAlertsChanged();
    void wantedChanged();
    void arrived(const UnreadAlert &alert);

private:
    enum List { Messages, Notifs, Tickets, ListCount };

    static Page::Value pageOf(List list);
    void startPolling(List list);
    QCoro::Task<> poll(List list, Tasks::Token token);
    QCoro::Task<> fetch(List list, Tasks::Token token);
    void read(List list, const J &answer);
    int readMessages(const J &answer);
    int readNotifs(const J &answer);
    int readTickets(const J &answer);
    void tell(List list, const UnreadAlert &alert);
    void announce(List list);
    void forget();

    static UnreadCounts *s_instance;
    QPointer<AppState> m_app;
    bool m_signedIn = false;
    Page::Value m_shown = Page::Live;
    std::array<Tasks *, ListCount> m_polls{};
    std::array<int, ListCount> m_counts{};
    std::array<bool, ListCount> m_read{}; // the list was read once since sign-in: later growth is news
    QHash<qint64, int> m_convUnread;      // conversation -> its unread count
    QSet<QString> m_unseenNotifs;
    QHash<qint64, UnreadMemory::Ticket> m_changedTickets; // ticket -> as listed, changed since last seen
    QList<UnreadAlert> m_news;                            // the first arrivals of the reading under way
    qsizetype m_arrivals = 0;                             // how many it found in all
    qint64 m_wantedConv = 0;
    QString m_wantedName;
    qint64 m_wantedTicket = 0;
};

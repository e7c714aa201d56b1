// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Account.h"
#include "Chat.h"
#include "Friends.h"
#include "LiveState.h"
#include "Messages.h"
#include "Notifs.h"
#include "RecordedRequest.h"
#include "Recordings.h"
#include "Replays.h"
#include "Reply.h"
#include "Scripted.h"
#include "Sessions.h"
#include "SitePages.h"
#include "Tickets.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <functional>

// The local development service: plays the web service for the client's tests, demo and manual
// exploration, with demo data kept in memory. It records every request and can be scripted to
// answer a path's next requests with a failure, a delay or a dropped connection. Control paths
// live under "/_dev/" and are neither recorded nor scripted.
class DevService : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<Reply(const RecordedRequest &)>;

    explicit DevService(QObject *parent = nullptr);

    // Listens on 127.0.0.1 (port 0: any free port); returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    QString errorString() const { return m_error; }
    // "http://127.0.0.1:PORT"
    QString origin() const;
    // The HTTP connections open now: a connection is gone once its last request was read.
    qsizetype connections() const;

    // Answers an exact path (without query) with a handler; replaces an earlier one.
    void route(const QString &path, Handler handler);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    // The next requests of the path (without query) take these answers, in order, instead of
    // the normal one; replaces what was still queued for it (an empty list ends the script).
    void script(const QString &path, const QList<Scripted> &answers);
    // Every request of the path, once its script is spent, takes this answer until it is given
    // again; std::nullopt goes back to the normal answer.
    void standing(const QString &path, const std::optional<Scripted> &answer);

    // Signs the demo member in; returns the value of the new session's VLSESS cookie.
    QByteArray signIn() { return m_sessions.open(); }
    Sessions &sessions() { return m_sessions; }
    Chat &chat() { return m_chat; }
    const LiveState &live() const { return m_live; }
    LiveState &live() { return m_live; }
    const Notifs &notifs() const { return m_notifs; }

    // What arrives for the member unasked (see the control path "/_dev/arrive"): "message" (Max
    // writes), "ticket" (the staff writes on a ticket), "notif" (a new notification).
    bool arrive(const QUrlQuery &query);
    // For the demo: Max writes to the member this long after each sign-in.
    void arriveAfterSignIn(int ms);
    // The answers of Max and of the staff that are on their way come now, not a moment later.
    void hurry();

    // A fault of the whole service, on every path but the control paths, until "none" lifts it:
    // "unreachable" (nothing listens, open connections close at their next request, chat sockets
    // close), "500" (every answer, a front server's error page), "401" (the member's session is no longer known:
    // "me.php" says signed out, every other path refuses with "login", chat sockets close; the session is known again
    // once lifted), "drip" (every answer one byte a second), "line" (every answer, media included, shares one line of
    // `rate` bytes a second). False for an unknown kind or a bad rate.
    bool outage(const QString &kind, int rate = 0);

    // Forgets scripts, recordings and sessions, and restores the demo data.
    void reset();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void addControlRoutes();
    void addServiceRoutes();
    void play(const Scripted &scripted, const RecordedRequest &request, QTcpSocket *socket);
    Reply normalAnswer(const RecordedRequest &request) const;

    Reply recorded(const RecordedRequest &request) const;
    Reply scriptFromJson(const RecordedRequest &request);
    Reply signInAnswer(const RecordedRequest &request);
    Reply me(const RecordedRequest &request) const;
    Reply outageFromJson(const RecordedRequest &request);
    void listen(bool on);

    quint16 m_port = 0;
    QString m_error;
    QHash<QString, Handler> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QString, QList<Scripted>> m_scripts; // path -> answers still to give
    QHash<QString, Scripted> m_standing;       // path -> the answer of all its requests
    QString m_outage = QStringLiteral("none"); // see outage()
    std::optional<Scripted> m_outageAnswer;    // what every service path answers meanwhile
    Sessions m_sessions;
    Friends m_friends{m_sessions};
    Account m_account;
    Messages m_messages{m_sessions, m_friends};
    Notifs m_notifs{m_sessions};
    Tickets m_tickets{m_sessions};
    SitePages m_site{m_sessions};
    LiveState m_live{*this};
    Chat m_chat{*this};
    Recordings m_recordings{*this};
    Replays m_replays{*this, m_recordings};
};

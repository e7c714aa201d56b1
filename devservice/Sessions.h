// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

struct RecordedRequest;

// The signed-in sessions of the demo member, each known by the random value of its VLSESS cookie
// and carrying its own anti-forgery token.
class Sessions
{
public:
    static constexpr QByteArrayView cookieName = "VLSESS";

    // A new session; returns its cookie value.
    QByteArray open();
    // Called after each new session.
    void onOpen(std::function<void()> opened) { m_opened = std::move(opened); }
    // The Set-Cookie value that hands a session to the browser, persistent for 30 days; with
    // `forRun`, a session cookie without expiry; with a `domain`, a cookie for that domain and its
    // subdomains instead of the request's host only.
    static QByteArray setCookie(const QByteArray &session, bool forRun = false, const QByteArray &domain = {});

    // The request's session when its cookie names a live one, else empty.
    QByteArray of(const RecordedRequest &request) const;
    QString csrf(const QByteArray &session) const;
    // Gives every session a new token, so that a token a client has kept becomes stale.
    void rotateCsrf();
    // Ends one session (signing out); an unknown one is ignored.
    void close(const QByteArray &session) { m_csrf.remove(session); }
    void clear();

private:
    QHash<QByteArray, QString> m_csrf; // session -> token
    std::function<void()> m_opened;
};

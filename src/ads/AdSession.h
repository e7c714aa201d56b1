// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>

class QNetworkReply;

// The HTTP client of the ad servers (VAST documents and tracking pings), kept apart from Site:
// no cookies are sent or kept, the only identity header is the user agent, a transfer gives up
// after 6 s, however its server drips it, and a body may not exceed 2 MiB while it arrives
// (nothing in a VAST document needs more, and an endless body would fill memory). Only http and https addresses are
// fetched: a document must not make the program read local files. Pings are fire-and-forget, but owned here so that
// they can finish after their sender is gone.
class AdSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int timeoutMs = 6000;
    static constexpr qint64 maxBody = 2 * 1024 * 1024;
    // Pings sent at once; the others wait their turn, up to a bound past which they are dropped
    // (an ad break sends a few dozen at most).
    static constexpr int maxPingsInFlight = 8;
    static constexpr qsizetype maxPingsWaiting = 256;

    static AdSession &instance();

    // Starts a GET; nullptr, with nothing sent, when the address is not an http or https URL.
    // The caller owns the reply. A body over maxBody, or the deadline, aborts the transfer.
    QNetworkReply *get(const QString &url);
    // True when the server answered in full, whatever the HTTP status, within maxBody.
    static bool answered(const QNetworkReply *reply);

    // A GET whose answer nobody reads.
    void ping(const QString &url);
    // Pings sent and not ended, and those waiting to be sent.
    int pingsInFlight() const { return m_pings + int(m_waiting.size()); }
    // Ends once no ping is in flight (each one ends by itself, at the latest on its time-out).
    QCoro::Task<> pingsDone();

Q_SIGNALS:
    void pingsSettled();

private:
    explicit AdSession(QObject *parent);
    void send(const QString &url);
    void pingEnded();

    QNetworkAccessManager m_net{this};
    int m_pings = 0;
    QStringList m_waiting;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdSession.h"

#include "AdsLog.h"
#include "ReplyLimits.h"
#include "Site.h"
#include "WebAddress.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkReply>

// Sends the GETs for ad documents and pings through one network manager, shared by the whole
// program and created on first use. A ping leaves at once while fewer than eight are in flight, or
// else joins a bounded queue. Each one that finishes frees a slot, which is refilled from the
// queue, and the settled signal that pingsDone() waits for comes when both are empty.
AdSession &AdSession::instance()
{
    static AdSession *session = new AdSession(QCoreApplication::instance());
    return *session;
}

AdSession::AdSession(QObject *parent) : QObject(parent)
{
    m_net.setTransferTimeout(timeoutMs);
}

QNetworkReply *AdSession::get(const QString &url)
{
    const QUrl address(url);
    if (!isWebAddress(address))
        return nullptr;
    QNetworkRequest request(address);
    request.setRawHeader("User-Agent", Site::userAgent().toUtf8());
    // Manual: the manager's jar is neither read nor written, redirects included.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Plain-http servers may choke on the h2c upgrade.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, address.scheme() == u"https");
    QNetworkReply *reply = m_net.get(request);
    ReplyLimits::apply(reply, timeoutMs, maxBody);
    return reply;
}

bool AdSession::answered(const QNetworkReply *reply)
{
    // Codes up to the proxy range, and a broken transfer, mean no whole answer; the others only
    // restate an HTTP status.
    const auto e = reply->error();
    // A 404 is ContentNotFoundError, beyond the proxy range, so it still counts as an answer.
    const bool broken =
        (e > QNetworkReply::NoError && e <= QNetworkReply::UnknownProxyError) || e == QNetworkReply::ProtocolFailure;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !broken
        && ReplyLimits::breach(reply).isEmpty();
}

void AdSession::ping(const QString &url)
{
    if (m_pings < maxPingsInFlight)
        send(url);
    else if (m_waiting.size() < maxPingsWaiting)
        m_waiting.append(url);
    else
        qCDebug(lcAds) << "ping dropped: too many waiting";
}

void AdSession::send(const QString &url)
{
    QNetworkReply *reply = get(url);
    // A refused address takes no slot, since no finished signal would ever give it back.
    if (!reply)
        return;
    ++m_pings;
    // The body is thrown away as it arrives, so that it does not pile up in memory.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        pingEnded();
    });
}

void AdSession::pingEnded()
{
    --m_pings;
    // A loop, because a queued address that get() refuses leaves the slot free for the one after
    // it.
    while (m_pings < maxPingsInFlight && !m_waiting.isEmpty())
        send(m_waiting.takeFirst());
    if (pingsInFlight() == 0)
        Q_EMIT pingsSettled();
}

QCoro::Task<> AdSession::pingsDone()
{
    // Checked again after each signal, as new pings may have been sent before the coroutine
    // resumes.
    while (pingsInFlight() > 0)
        co_await qCoro(this, &AdSession::pingsSettled);
}

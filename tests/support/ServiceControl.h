// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestService.h"

#include <QObject>
#include <QStringList>

// What the QML tests may ask of the development service (the singleton Velmora.Test/Service).
class ServiceControl : public QObject
{
    Q_OBJECT
public:
    explicit ServiceControl(TestService &t);

    Q_INVOKABLE QString origin() const;
    Q_INVOKABLE void signIn();
    // Every answer of "/api/v1/me.php" from now: this JSON; an empty text gives back the normal
    // answers (and lifts any fault staged on that path).
    Q_INVOKABLE void answerMe(const QString &json);
    // Replaces keys of the live state, as the control path does; true once the service took them.
    Q_INVOKABLE bool steer(const QString &json);
    // Makes the media host misbehave, as its control path does; true once the service took it.
    Q_INVOKABLE bool media(const QString &json);
    // Posts this JSON to a control path of the service ("/_dev/replays"…); true once it took it.
    Q_INVOKABLE bool control(const QString &path, const QString &json);
    // True once no request of the client is on its way (see TestService::waitForReplies).
    Q_INVOKABLE bool clientIdle() const;
    // The queries of the requests of this path so far, in order.
    Q_INVOKABLE QStringList queries(const QString &path) const;
    // The bodies of the POST requests of this path so far, in order.
    Q_INVOKABLE QStringList bodies(const QString &path) const;
    // The next answer of this path: this JSON.
    Q_INVOKABLE void answerOnce(const QString &path, const QString &json);
    // The demo member's kind of account (see the control path "/_dev/account"); true once taken.
    Q_INVOKABLE bool account(const QString &kind);
    // Steers the chat, as its control path does; true once the service took it.
    Q_INVOKABLE bool steerChat(const QString &json);

private:
    TestService &m_t;
};

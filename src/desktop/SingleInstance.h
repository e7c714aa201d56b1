// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;

// One window per profile folder: two windows on one profile would write the same cookie file. The
// first start holds a lock in the profile and listens on a local socket named after the folder, in
// the user's runtime folder (owner-only, so another user cannot put a socket of that name first); a
// later start hands its arguments over that socket and ends. Either side talks only to a peer of
// the same user. A lock left by a crash is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `lockFile` lies in the profile folder, which exists.
    explicit SingleInstance(const QString &lockFile);
    ~SingleInstance() override;

    // True when this process is the profile's one window (and now listens for later starts). False
    // when another runs: `arguments` were handed to it when `handedOver` is true.
    bool claim(const QStringList &arguments, bool *handedOver);

    // The socket's path for a profile folder, in the user's RuntimeFolder; empty when there is none.
    static QString socketPath(const QString &profileFolder);

Q_SIGNALS:
    // A later start on the same profile, with its arguments: the window comes to the front.
    void started(const QStringList &arguments);

private:
    bool listen();
    static bool handOver(const QString &name, const QStringList &arguments);
    void receive();

    QString m_name;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

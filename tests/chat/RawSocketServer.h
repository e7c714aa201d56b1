// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A WebSocket server written by hand on raw connections, to misbehave as no library lets a server
// do: a wrong accept key, a handshake answer that never ends or never comes, frames beyond any
// limit, pings whose answers it never reads.
class RawSocketServer : public QObject
{
    Q_OBJECT
public:
    enum class Handshake {
        Right,
        WrongAccept,
        EndlessHeader, // a header line that goes on until `endless` bytes, then silence
        None           // the connection is taken and nothing is ever answered
    };
    // `then` acts on each connection once its handshake is answered (Right or WrongAccept).
    explicit RawSocketServer(Handshake handshake, std::function<void(QTcpSocket *)> then = {},
                             QObject *parent = nullptr);

    // "ws://127.0.0.1:PORT/chat"
    QString url() const;
    int connections() const { return m_connections; }
    int open() const { return m_open; }

    static constexpr qint64 endless = 4 << 20;
    static QByteArray frame(quint8 opcode, const QByteArray &payload, bool fin = true);
    // Writes `total` bytes made of `piece` repeated, as fast as the connection takes them.
    static void feed(QTcpSocket *socket, const QByteArray &piece, qint64 total);
    // Stops taking what the client sends, down to the system's buffers.
    static void stopReading(QTcpSocket *socket);

private:
    void accept();
    void answer(QTcpSocket *socket, const QByteArray &request);

    QTcpServer m_server;
    Handshake m_handshake;
    std::function<void(QTcpSocket *)> m_then;
    int m_connections = 0;
    int m_open = 0;
};

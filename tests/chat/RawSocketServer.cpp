// SPDX-License-Identifier: GPL-3.0-or-later
#include "RawSocketServer.h"

#include <QCryptographicHash>
#include <QTcpSocket>

#include <memory>

using namespace Qt::StringLiterals;

// Listens on a loopback port the system picks and plays the server's side of a WebSocket opening
// by hand, correctly or not as the handshake kind says. An accepted socket collects its request up
// to the blank line, then gets one answer and is handed to the callback, except that the endless
// header feeds padding instead and the mute kind reads nothing. The static helpers let such a
// callback build frames, pace a bulk write or stall the client's sending.
RawSocketServer::RawSocketServer(Handshake handshake, std::function<void(QTcpSocket *)> then, QObject *parent)
    : QObject(parent), m_handshake(handshake), m_then(std::move(then))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &RawSocketServer::accept);
}

QString RawSocketServer::url() const
{
    return u"ws://127.0.0.1:%1/chat"_s.arg(m_server.serverPort());
}

void RawSocketServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        ++m_connections;
        ++m_open;
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_open;
            socket->deleteLater();
        });
        if (m_handshake == Handshake::None)
            continue;
        // The request can arrive in several reads, so its buffer is shared with the lambda and
        // lives as long as the connection to the signal.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            if (request->endsWith("\r\n\r\n"))
                return; // answered: what follows is left unread
            request->append(socket->read(4096));
            if (request->endsWith("\r\n\r\n"))
                answer(socket, *request);
        });
    }
}

void RawSocketServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    QByteArray key;
    for (const QByteArray &line : request.split('\n')) {
        // The header name with its colon is 18 characters long; trimming also drops the carriage
        // return that splitting on newlines leaves.
        if (line.toLower().startsWith("sec-websocket-key:"))
            key = line.mid(18).trimmed();
    }
    QByteArray accept =
        QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"), QCryptographicHash::Sha1)
            .toBase64();
    if (m_handshake == Handshake::WrongAccept)
        accept = QCryptographicHash::hash("another key", QCryptographicHash::Sha1).toBase64();
    const QByteArray head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Accept: "
        + accept + "\r\n";
    if (m_handshake == Handshake::EndlessHeader) {
        socket->write(QByteArray(head + "X-Padding: "));
        feed(socket, QByteArray(64 * 1024, 'a'), endless);
        return;
    }
    socket->write(QByteArray(head + "\r\n"));
    if (m_then)
        m_then(socket);
}

QByteArray RawSocketServer::frame(quint8 opcode, const QByteArray &payload, bool fin)
{
    QByteArray out(1, char((fin ? 0x80 : 0) | opcode));
    const quint64 size = quint64(payload.size());
    // Up to 125 the length fits one byte; 126 announces two more bytes and 127 eight, high byte
    // first. A payload of 300 gives 126, 0x01, 0x2C.
    if (size <= 125) {
        out.append(char(size));
    } else if (size <= 0xFFFF) {
        out.append(char(126));
        out.append(char(size >> 8));
        out.append(char(size & 0xFF));
    } else {
        out.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char((size >> shift) & 0xFF));
    }
    return out + payload;
}

void RawSocketServer::feed(QTcpSocket *socket, const QByteArray &piece, qint64 total)
{
    auto sent = std::make_shared<qint64>(0);
    // With a 64 KiB piece, writing pauses once 256 KiB wait in the socket, and bytesWritten
    // resumes it.
    const auto more = [socket, piece, total, sent] {
        // A little ahead of what the connection took, never the whole at once.
        while (*sent < total && socket->bytesToWrite() < 4 * piece.size()) {
            socket->write(piece);
            *sent += piece.size();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void RawSocketServer::stopReading(QTcpSocket *socket)
{
    socket->setReadBufferSize(4096);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    // With no reader left, Qt's buffer and then the system's fill up, and the client's writes
    // stall.
    disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
}

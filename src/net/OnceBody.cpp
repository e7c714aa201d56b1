// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnceBody.h"

#include <cstring>

OnceBody::OnceBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
{
    open(QIODevice::ReadOnly);
}

qint64 OnceBody::bytesAvailable() const
{
    // The base class counts the bytes it has already taken through readData into its own buffer,
    // which m_read has passed but the reader has not yet received.
    return m_bytes.size() - m_read + QIODevice::bytesAvailable();
}

qint64 OnceBody::readData(char *data, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, m_bytes.size() - m_read);
    if (n <= 0)
        return -1; // the end: nothing more will come
    std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
    m_read += n;
    return n;
}

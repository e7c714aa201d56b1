// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeAdSession.h"

#include "AdSession.h"
#include "WebAddress.h"

#include <QNetworkReply>

namespace {

// A reply that is over as soon as it is made: the reader's awaits never suspend.
class DoneReply : public QNetworkReply
{
public:
    explicit DoneReply(const QByteArray &body) : m_body(body)
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        open(QIODevice::ReadOnly);
        // Sets the state only and emits no finished() signal, so whoever waits must look at
        // isFinished() first.
        setFinished(true);
    }
    void abort() override { }
    // The device is opened buffered, so QIODevice may read ahead and move m_at past what the
    // caller has taken; the base class's count adds those bytes back.
    qint64 bytesAvailable() const override { return m_body.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        const qint64 n = std::min(most, m_body.size() - m_at);
        std::memcpy(data, m_body.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_at = 0;
};

QByteArrayList &documents()
{
    static QByteArrayList list;
    return list;
}

int &fetches()
{
    static int n = 0;
    return n;
}

} // namespace

void FakeAdSession::serve(const QByteArrayList &list)
{
    // The list and both counts are static and outlive one fuzz input, so all three are reset here.
    documents() = list;
    fetches() = 0;
    pinged().clear();
}

int FakeAdSession::fetched()
{
    return fetches();
}

QStringList &FakeAdSession::pinged()
{
    static QStringList list;
    return list;
}

AdSession &AdSession::instance()
{
    static AdSession session(nullptr);
    return session;
}

AdSession::AdSession(QObject *parent) : QObject(parent)
{
}

QNetworkReply *AdSession::get(const QString &url)
{
    // A refused address neither counts as a fetch nor uses up a document.
    if (!isWebAddress(QUrl(url)))
        return nullptr;
    ++fetches();
    // An exhausted list acts like "!". After serve({"a", "!"}), three gets give a reply, null and
    // null, and fetched() is 3.
    const QByteArray body = documents().isEmpty() ? QByteArray("!") : documents().takeFirst();
    return body == "!" ? nullptr : new DoneReply(body);
}

bool AdSession::answered(const QNetworkReply *)
{
    return true;
}

void AdSession::ping(const QString &url)
{
    FakeAdSession::pinged().append(url);
}

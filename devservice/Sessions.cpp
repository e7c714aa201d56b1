// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sessions.h"

#include "RecordedRequest.h"

#include <QRandomGenerator>

namespace {
// Keeps the live sessions in one table, from cookie value to anti-forgery token. open adds an
// entry, of accepts a request's cookie if the table holds it, and removing the entry ends the
// session. Both values are drawn here as 16 random bytes written as 32 hex digits.
QByteArray randomHex()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}
} // namespace

QByteArray Sessions::open()
{
    const QByteArray session = randomHex();
    m_csrf.insert(session, QString::fromLatin1(randomHex()));
    // Runs after the insert, so the callback already finds the new session live.
    if (m_opened)
        m_opened();
    return session;
}

QByteArray Sessions::setCookie(const QByteArray &session, bool forRun, const QByteArray &domain)
{
    QByteArray cookie = cookieName.toByteArray() + '=' + session + "; Path=/; HttpOnly";
    if (!forRun)
        cookie += "; Max-Age=2592000";
    if (!domain.isEmpty())
        cookie += "; Domain=" + domain;
    return cookie;
}

QByteArray Sessions::of(const RecordedRequest &request) const
{
    const QByteArray session = request.cookie(cookieName);
    // Callers take an empty result as not signed in.
    return m_csrf.contains(session) ? session : QByteArray();
}

QString Sessions::csrf(const QByteArray &session) const
{
    return m_csrf.value(session);
}

void Sessions::rotateCsrf()
{
    // The keys stay, so members remain signed in.
    for (QString &token : m_csrf)
        token = QString::fromLatin1(randomHex());
}

void Sessions::clear()
{
    m_csrf.clear();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "CookieFile.h"

#include "PlayerLog.h"
#include "Profile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QStorageInfo>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// FFmpeg reads each line back as "name=value; path=…; domain=…": a byte it cannot carry would cut
// the cookie or make another one.
bool readable(const QByteArray &field)
{
    return std::none_of(field.begin(), field.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7F || c == ';'; });
}

// Where FFmpeg may send the cookie: the text it compares the end of each request's "host[:port]"
// with (the port as the address writes it). Empty when the address may not receive the cookie.
QByteArray domainFor(const QNetworkCookie &cookie, const QUrl &url)
{
    const QString host = url.host().toLower();
    const QString domain = cookie.domain().toLower();
    const bool forHost = domain == host || domain == u'.' + host;
    if (!forHost && !(domain.startsWith(u'.') && host.endsWith(domain)))
        return {};
    const QString name = forHost ? (host.contains(u':') ? u'[' + host + u']' : host) : domain;
    return (url.port() < 0 ? name : name + u':' + QString::number(url.port())).toUtf8();
}

QByteArray line(const QNetworkCookie &cookie, const QByteArray &domain)
{
    const QByteArray path = cookie.path().isEmpty() ? QByteArray("/") : cookie.path().toUtf8();
    const QByteArray expiry =
        cookie.isSessionCookie() ? "0" : QByteArray::number(cookie.expirationDate().toSecsSinceEpoch());
    if (cookie.name().isEmpty() || cookie.name().contains('=') || !readable(cookie.name()) || !readable(cookie.value())
        || !readable(domain) || !readable(path)) {
        qCWarning(lcPlayer) << "cookie left out of the player's requests, FFmpeg cannot carry it:" << cookie.name();
        return {};
    }
    const char *subdomains = cookie.domain().startsWith(u'.') ? "TRUE" : "FALSE";
    const char *secure = cookie.isSecure() ? "TRUE" : "FALSE";
    return domain + '\t' + subdomains + '\t' + path + '\t' + secure + '\t' + expiry + '\t' + cookie.name() + '\t'
        + cookie.value() + '\n';
}

} // namespace

QByteArray CookieFile::netscape(const QList<QNetworkCookie> &cookies, const QUrl &url)
{
    QByteArray out = "# Netscape HTTP Cookie File\n";
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    for (const QNetworkCookie &cookie : cookies) {
        const QByteArray domain = web ? domainFor(cookie, url) : QByteArray();
        if (!domain.isEmpty() && (!cookie.isSecure() || url.scheme() == u"https"))
            out += line(cookie, domain);
    }
    return out;
}

CookieFile::CookieFile(const QList<QNetworkCookie> &cookies, const QUrl &url, const QString &nameTemplate)
{
    const QByteArray text = netscape(cookies, url);
    if (!text.contains('\t'))
        return;
    auto file = std::make_unique<QTemporaryFile>(nameTemplate); // created owner-only
    if (!file->open() || !(m_hold = Profile::hold(file->fileName())) || file->write(text) != text.size()
        || !file->flush()) {
        qCWarning(lcPlayer) << "cannot write the player's cookies in" << nameTemplate << ":" << file->errorString();
        // Without them the service refuses the media: say what the member can mend. Whichever
        // step failed (the file, its lock), a full disk shows in the folder's free space.
        const QStorageInfo disk(QFileInfo(nameTemplate).absolutePath());
        m_problem = disk.isValid() && disk.bytesAvailable() < text.size() + 4096
            ? u"Plus de place pour le profil : libère de l'espace disque, puis réessaie."_s
            : u"Impossible d'écrire dans le profil : vérifie ses droits, puis réessaie."_s;
        m_hold.reset();
        return;
    }
    file->close();
    m_file = std::move(file);
}

CookieFile::~CookieFile()
{
    m_file.reset(); // the file goes before its lock
}

QString CookieFile::path() const
{
    return m_file ? m_file->fileName() : QString();
}

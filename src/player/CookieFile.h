// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

#include <memory>

class QLockFile;
class QTemporaryFile;

// The member's cookies for one played item, in the Netscape cookies file that libmpv hands to
// FFmpeg: only the cookies that the item's address may receive (domain, Secure). FFmpeg sends a
// cookie to every request whose "host[:port]" ends with the domain written for it, so each is
// written under the narrowest text that still reaches the address: its host as the address writes
// it (with the port when the address has one) for a host-only cookie or the domain's own host, and
// ".domain" (with the port) for a domain cookie reached through a subdomain. FFmpeg checks the
// cookie's path itself, request by request. No "Cookie" header is ever made: it would reach every
// host the item's playlists name. The file is readable by its owner only and removed with this
// object; a lock beside it tells other processes it is in use (Profile::removeStale removes those
// of a process that was killed).
class CookieFile
{
public:
    // The file's text for `url`; only the header line when no cookie applies. Cookies whose name,
    // value, domain or path FFmpeg could not read back whole (control characters, ";") are left out.
    static QByteArray netscape(const QList<QNetworkCookie> &cookies, const QUrl &url);

    // Writes the file, named after `nameTemplate` (its XXXXXX made unique), when some cookie
    // applies; path() is empty otherwise, or when the file cannot be written.
    CookieFile(const QList<QNetworkCookie> &cookies, const QUrl &url, const QString &nameTemplate);
    ~CookieFile();

    QString path() const;
    // Why the file could not be written, in a sentence for the member (the profile is full or
    // cannot be written); empty when it was, or when no cookie applies.
    QString problem() const { return m_problem; }

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_problem;
    std::unique_ptr<QLockFile> m_hold;
};

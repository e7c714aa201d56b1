// SPDX-License-Identifier: GPL-3.0-or-later
#include "CookieJar.h"

#include "NetLog.h"
#include "Profile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLockFile>
#include <QLoggingCategory>
#include <QNetworkCookie>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
constexpr QByteArrayView header = "# Velmora cookies 2\n";
constexpr QByteArrayView oldHeader = "# Velmora cookies 1\n"; // lines without their time
constexpr int saveDelayMs = 200;                              // gathers the cookies of one answer into one write
constexpr int lockWaitMs = 5000;                              // another process writes in milliseconds
constexpr qsizetype maxCookie = 4096;                         // name and value, as browsers count
// As browsers do, the least recently used cookies make room: a server that sets cookies without
// end would otherwise make every request's Cookie header too large for the service to accept.
constexpr qsizetype maxPerDomain = 180;
constexpr qsizetype maxDomainBytes = 16 * 1024;
constexpr qsizetype maxTotal = 3000;

QByteArray keyOf(const QNetworkCookie &c)
{
    return c.name() + '\n' + c.domain().toUtf8() + '\n' + c.path().toUtf8();
}

// Strictly increasing within the process, so that of two changes the later is the newer.
qint64 stamp()
{
    static qint64 last = 0;
    last = std::max(last + 1, QDateTime::currentMSecsSinceEpoch());
    return last;
}

bool hasControl(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7F; });
}

// What browsers refuse whatever its origin: too big, or with control characters.
bool wellFormed(const QNetworkCookie &c)
{
    return !c.name().isEmpty() && c.name().size() + c.value().size() <= maxCookie && !hasControl(c.name())
        && !hasControl(c.value()) && !hasControl(c.domain().toUtf8()) && !hasControl(c.path().toUtf8());
}

bool persistent(const QNetworkCookie &c)
{
    return !c.isSessionCookie() && c.expirationDate() > QDateTime::currentDateTimeUtc();
}

QString domainOf(const QNetworkCookie &c)
{
    const QString domain = c.domain();
    return domain.startsWith(u'.') ? domain.sliced(1) : domain;
}

qsizetype sizeOf(const QNetworkCookie &c)
{
    return c.name().size() + c.value().size();
}

QList<QNetworkCookie> oldestFirst(const QHash<QByteArray, CookieJar::Stamped> &stamped)
{
    QList<CookieJar::Stamped> byAge = stamped.values();
    std::stable_sort(byAge.begin(), byAge.end(), [](const auto &a, const auto &b) { return a.at < b.at; });
    QList<QNetworkCookie> out;
    for (const CookieJar::Stamped &s : std::as_const(byAge))
        out.append(s.cookie);
    return out;
}

// Past a bound: in all, or in `domain` (a quick look before the store is sorted out).
bool crowded(const QList<QNetworkCookie> &cookies, const QString &domain)
{
    qsizetype count = 0;
    qsizetype bytes = 0;
    for (const QNetworkCookie &c : cookies) {
        if (domainOf(c) == domain) {
            ++count;
            bytes += sizeOf(c);
        }
    }
    return cookies.size() > maxTotal || count > maxPerDomain || bytes > maxDomainBytes;
}

std::optional<CookieJar::Stamped> parseLine(QByteArrayView line, bool timed)
{
    qint64 at = 0;
    if (timed) {
        const qsizetype space = line.indexOf(' ');
        bool ok = false;
        at = space > 0 ? line.first(space).toLongLong(&ok) : 0;
        if (!ok)
            return std::nullopt;
        line = line.sliced(space + 1);
    }
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(line.toByteArray());
    if (parsed.size() != 1 || parsed.front().isSessionCookie() || !wellFormed(parsed.front()))
        return std::nullopt;
    return CookieJar::Stamped{parsed.front(), at};
}

} // namespace

CookieJar::CookieJar(const QString &file, QObject *parent) : QNetworkCookieJar(parent), m_file(file)
{
    m_save.setSingleShot(true);
    m_save.setInterval(saveDelayMs);
    connect(&m_save, &QTimer::timeout, this, &CookieJar::flush);
    // A link is left alone: its target may not be ours. The file is written owner-only anyway.
    if (QFileInfo(m_file).isFile() && !QFileInfo(m_file).isSymLink())
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    adopt(read());
}

CookieJar::~CookieJar()
{
    flush();
}

QHash<QByteArray, CookieJar::Stamped> CookieJar::read() const
{
    QHash<QByteArray, Stamped> out;
    const std::optional<QByteArray> read = Profile::read(m_file, maxFileBytes);
    if (!read)
        return out;
    const QByteArray &bytes = *read;
    const bool timed = bytes.startsWith(header);
    if (!timed && !bytes.startsWith(oldHeader)) {
        qCWarning(lcNet) << "cookie file not recognised, starting empty";
        return out;
    }
    for (const QByteArray &line : bytes.sliced(header.size()).split('\n')) {
        if (line.isEmpty())
            continue;
        const std::optional<Stamped> stamped = parseLine(line, timed);
        if (!stamped)
            qCWarning(lcNet) << "damaged line in the cookie file, skipped";
        else if (persistent(stamped->cookie))
            out.insert(keyOf(stamped->cookie), *stamped);
    }
    for (const QNetworkCookie &c : evicted(oldestFirst(out)))
        out.remove(keyOf(c));
    return out;
}

QList<QNetworkCookie> CookieJar::evicted(const QList<QNetworkCookie> &leastRecentFirst)
{
    QHash<QString, std::pair<qsizetype, qsizetype>> domains; // count, bytes
    for (const QNetworkCookie &c : leastRecentFirst) {
        auto &[count, bytes] = domains[domainOf(c)];
        ++count;
        bytes += sizeOf(c);
    }
    qsizetype total = leastRecentFirst.size();
    QList<QNetworkCookie> out;
    for (const QNetworkCookie &c : leastRecentFirst) {
        auto &[count, bytes] = domains[domainOf(c)];
        if (total <= maxTotal && count <= maxPerDomain && bytes <= maxDomainBytes)
            continue;
        out.append(c);
        --total;
        --count;
        bytes -= sizeOf(c);
    }
    return out;
}

bool CookieJar::takesDomain(const QString &domain)
{
    struct Probe : QNetworkCookieJar
    {
        using QNetworkCookieJar::validateCookie;
    };
    QNetworkCookie c("probe", "1");
    c.setDomain(u'.' + domain);
    return Probe().validateCookie(c, QUrl(u"https://probe."_s + domain + u'/'));
}

QList<QNetworkCookie> CookieJar::leastRecentFirst() const
{
    QList<QNetworkCookie> out = allCookies();
    // Of cookies sent together, the one set last goes first: a flood of new cookies makes room
    // among its own rather than take the session that came before it.
    const auto rank = [this](const QNetworkCookie &c) {
        const QByteArray key = keyOf(c);
        return std::pair{m_used.value(key), -m_set.value(key)};
    };
    std::stable_sort(out.begin(), out.end(),
                     [&rank](const QNetworkCookie &a, const QNetworkCookie &b) { return rank(a) < rank(b); });
    return out;
}

// This store's changes laid over what the file holds, where they are newer.
void CookieJar::merge(QHash<QByteArray, Stamped> &disk) const
{
    const QList<QNetworkCookie> mine = allCookies();
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        const auto there = disk.constFind(it.key());
        if (there != disk.cend() && there->at > it->at)
            continue;
        const auto cookie =
            std::find_if(mine.cbegin(), mine.cend(), [&](const QNetworkCookie &c) { return keyOf(c) == it.key(); });
        if (it->gone || cookie == mine.cend() || !persistent(*cookie))
            disk.remove(it.key());
        else
            disk.insert(it.key(), {*cookie, it->at});
    }
}

// The store becomes what the file holds, with the cookies of the run that no newer one replaced.
void CookieJar::adopt(const QHash<QByteArray, Stamped> &disk)
{
    QList<QNetworkCookie> cookies = oldestFirst(disk); // as the store keeps them
    for (const QNetworkCookie &c : allCookies()) {
        if (c.isSessionCookie() && !disk.contains(keyOf(c)))
            cookies.append(c);
    }
    setAllCookies(cookies);
    Q_EMIT cookiesChanged();
}

void CookieJar::changed(const QNetworkCookie &cookie, bool gone)
{
    m_changes.insert(keyOf(cookie), {stamp(), gone || cookie.isSessionCookie()});
    if (gone) {
        m_used.remove(keyOf(cookie));
        m_set.remove(keyOf(cookie));
    } else {
        m_used.insert(keyOf(cookie), ++m_uses);
        m_set.insert(keyOf(cookie), m_uses);
    }
    m_save.start();
    Q_EMIT cookiesChanged();
}

void CookieJar::flush()
{
    m_save.stop();
    if (m_changes.isEmpty())
        return;
    QLockFile lock(m_file + u".lock"_s);
    if (!lock.tryLock(lockWaitMs)) {
        if (lock.error() != QLockFile::LockFailedError) {
            qCWarning(lcNet) << "cannot lock the cookie file, not written";
            return;
        }
        qCWarning(lcNet) << "cookie file locked by another process, write postponed";
        m_save.start();
        return;
    }
    QHash<QByteArray, Stamped> disk = read();
    merge(disk);
    QByteArray out(header.data(), header.size());
    for (const Stamped &s : disk)
        out += QByteArray::number(s.at) + ' ' + s.cookie.toRawForm(QNetworkCookie::Full) + '\n';
    QString error;
    if (!Profile::replace(m_file, out, &error)) {
        qCWarning(lcNet) << "cannot write the cookie file" << m_file << ":" << error;
        return;
    }
    m_changes.clear();
    adopt(disk);
}

bool CookieJar::validateCookie(const QNetworkCookie &cookie, const QUrl &url) const
{
    if (!wellFormed(cookie) || !QNetworkCookieJar::validateCookie(cookie, url))
        return false;
    // An address has no parent domain: "0.0.1" would reach every host ending so.
    const QString domain = cookie.domain().startsWith(u'.') ? cookie.domain().mid(1) : cookie.domain();
    return domain.isEmpty() || QHostAddress(url.host()).isNull() || domain == url.host();
}

QList<QNetworkCookie> CookieJar::cookiesForUrl(const QUrl &url) const
{
    const QList<QNetworkCookie> out = QNetworkCookieJar::cookiesForUrl(url);
    const qint64 now = ++m_uses;
    for (const QNetworkCookie &c : out)
        m_used.insert(keyOf(c), now);
    return out;
}

bool CookieJar::insertCookie(const QNetworkCookie &cookie)
{
    if (!wellFormed(cookie))
        return false;
    const bool done = QNetworkCookieJar::insertCookie(cookie);
    changed(cookie, !done);
    if (done && crowded(allCookies(), domainOf(cookie))) {
        for (const QNetworkCookie &old : evicted(leastRecentFirst())) {
            if (keyOf(old) != keyOf(cookie))
                deleteCookie(old);
        }
    }
    return done;
}

bool CookieJar::updateCookie(const QNetworkCookie &cookie)
{
    if (!wellFormed(cookie))
        return false;
    const bool done = QNetworkCookieJar::updateCookie(cookie);
    if (done)
        changed(cookie, false);
    return done;
}

bool CookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const bool done = QNetworkCookieJar::deleteCookie(cookie);
    if (done)
        changed(cookie, true);
    return done;
}

#include "CookieJar.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkCookie>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcCookies, "velmora.cookies")

namespace {
constexpr QByteArrayView header = "# Velmora cookies 1\n";
constexpr int saveDelayMs = 200; // gathers the cookies of one answer into one write
} // namespace

CookieJar::CookieJar(const QString &file, QObject *parent)
    : QNetworkCookieJar(parent), m_file(file)
{
    m_save.setSingleShot(true);
    m_save.setInterval(saveDelayMs);
    connect(&m_save, &QTimer::timeout, this, &CookieJar::flush);
    load();
}

CookieJar::~CookieJar()
{
    flush();
}

void CookieJar::load()
{
    QFile f(m_file);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcCookies) << "cookie file unreadable, starting empty:" << f.errorString();
        return;
    }
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith(header)) {
        qCWarning(lcCookies) << "cookie file not recognised, starting empty";
        return;
    }
    QList<QNetworkCookie> cookies;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QByteArray &line : bytes.sliced(header.size()).split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(line);
        if (parsed.size() != 1 || parsed.front().isSessionCookie()) {
            qCWarning(lcCookies) << "cookie file damaged, starting empty";
            return;
        }
        if (parsed.front().expirationDate() > now)
            cookies.append(parsed.front());
    }
    setAllCookies(cookies);
    m_onDisk = bytes;
}

QByteArray CookieJar::serialized() const
{
    QByteArray out(header.data(), header.size());
    for (const QNetworkCookie &c : allCookies()) {
        if (c.isSessionCookie())
            continue;
        const QByteArray line = c.toRawForm(QNetworkCookie::Full);
        if (line.contains('\n') || line.contains('\r'))
            continue; // cannot be read back line by line
        out += line;
        out += '\n';
    }
    return out;
}

void CookieJar::changed()
{
    m_dirty = true;
    m_save.start();
    Q_EMIT cookiesChanged();
}

void CookieJar::flush()
{
    m_save.stop();
    if (!m_dirty)
        return;
    m_dirty = false;
    const QByteArray bytes = serialized();
    if (bytes == m_onDisk)
        return;
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcCookies) << "cannot write the cookie file:" << f.errorString();
        return;
    }
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(bytes);
    if (f.commit())
        m_onDisk = bytes;
    else
        qCWarning(lcCookies) << "cannot write the cookie file:" << f.errorString();
}

bool CookieJar::insertCookie(const QNetworkCookie &cookie)
{
    const bool done = QNetworkCookieJar::insertCookie(cookie);
    changed();
    return done;
}

bool CookieJar::updateCookie(const QNetworkCookie &cookie)
{
    const bool done = QNetworkCookieJar::updateCookie(cookie);
    if (done)
        changed();
    return done;
}

bool CookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const bool done = QNetworkCookieJar::deleteCookie(cookie);
    if (done)
        changed();
    return done;
}

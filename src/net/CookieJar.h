// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>

// The one cookie store of the program, kept in a file so that members stay signed in across runs.
// Only cookies with an expiry are written; session cookies live for the run. Several processes may
// share one profile: each write takes a lock beside the file, reads what the file holds now and
// merges this store's own changes into it, the newest cookie winning for the same name, domain and
// path, so no process writes an older store over a fresher cookie. The file is replaced atomically
// and readable by its owner only; a damaged line is skipped, a file that is not ours starts an
// empty store. Cookies that browsers refuse are refused here too, and as in browsers the least
// recently used (sent or set) make room beyond 180 cookies or 16 KiB a domain and 3000 in all: a
// page that sets many cookies never pushes out the session that every request sends.
class CookieJar : public QNetworkCookieJar
{
    Q_OBJECT
public:
    // The file's bound: its most cookies at their largest, with their attributes; a larger file
    // is no store of this program's and is set aside.
    static constexpr qint64 maxFileBytes = 8 << 20;

    explicit CookieJar(const QString &file, QObject *parent = nullptr);
    ~CookieJar() override;

    QList<QNetworkCookie> all() const { return allCookies(); }

    // Marks the cookies it gives as used now.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

    // Writes pending changes now (they are otherwise written shortly after they happen).
    void flush();

    // What one line of the file holds: a cookie and when it was set, in ms since 1970.
    struct Stamped
    {
        QNetworkCookie cookie;
        qint64 at = 0;
    };

    // The cookies of `leastRecentFirst` that must go to bring it within the bounds, in its order.
    static QList<QNetworkCookie> evicted(const QList<QNetworkCookie> &leastRecentFirst);
    // Whether a host of this domain may set a cookie for the whole of it: not for a public
    // suffix ("fr", "co.uk"), as browsers refuse.
    static bool takesDomain(const QString &domain);

Q_SIGNALS:
    // A cookie was added, changed or deleted.
    void cookiesChanged();

protected:
    bool validateCookie(const QNetworkCookie &cookie, const QUrl &url) const override;

private:
    struct Change
    {
        qint64 at = 0;
        bool gone = false; // deleted, or now a cookie of the run only
    };

    QHash<QByteArray, Stamped> read() const;
    void merge(QHash<QByteArray, Stamped> &disk) const;
    void adopt(const QHash<QByteArray, Stamped> &disk);
    void changed(const QNetworkCookie &cookie, bool gone);
    QList<QNetworkCookie> leastRecentFirst() const;

    QString m_file;
    QHash<QByteArray, Change> m_changes; // what this store changed since it last wrote
    // When each cookie was last sent or set in this run, and when set, in uses of the store; those
    // of the file that this run has not used come first, oldest set first.
    mutable QHash<QByteArray, qint64> m_used;
    QHash<QByteArray, qint64> m_set;
    mutable qint64 m_uses = 0;
    QTimer m_save;
};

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
// empty store. Cookies that browsers refuse are refused here too, and as in browsers the oldest
// make room beyond 50 cookies or 16 KiB a domain and 3000 in all.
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

    // The cookies of `oldestFirst` that must go to bring it within the bounds, oldest first.
    static QList<QNetworkCookie> evicted(const QList<QNetworkCookie> &oldestFirst);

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

    QString m_file;
    QHash<QByteArray, Change> m_changes; // what this store changed since it last wrote
    QTimer m_save;
};

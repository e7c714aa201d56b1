#pragma once

#include <QByteArray>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>

// The one cookie store of the program, kept in a file so that members stay signed in across runs.
// Only cookies with an expiry are written; session cookies live for the run. The file is replaced
// atomically and readable by its owner only. A file that cannot be read or is not ours starts an
// empty store and is left as it is until a cookie changes.
class CookieJar : public QNetworkCookieJar
{
    Q_OBJECT
public:
    explicit CookieJar(const QString &file, QObject *parent = nullptr);
    ~CookieJar() override;

    QList<QNetworkCookie> all() const { return allCookies(); }

    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

    // Writes pending changes now (they are otherwise written shortly after they happen).
    void flush();

Q_SIGNALS:
    // A cookie was added, changed or deleted.
    void cookiesChanged();

private:
    void load();
    void changed();
    QByteArray serialized() const;

    QString m_file;
    QByteArray m_onDisk; // what the file holds, as far as this jar knows
    bool m_dirty = false;
    QTimer m_save;
};

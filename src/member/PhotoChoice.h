// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The photos chosen for one message of a ticket, and the form's error line. A choice replaces the
// previous one; it keeps at most four images, refuses the whole choice for one image over 5 MB or
// one file that is not a JPEG, PNG, WebP or GIF image, and then leaves the earlier one as it was.
class PhotoChoice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList files READ files NOTIFY filesChanged)
    Q_PROPERTY(QString names READ names NOTIFY filesChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    // Where the chooser opens: the member's pictures folder, or the home folder without one.
    Q_PROPERTY(QUrl folder READ folder CONSTANT)
public:
    static constexpr qint64 maxBytes = 5 * 1024 * 1024;
    static constexpr int maxCount = 4;

    using QObject::QObject;

    QStringList files() const { return m_files; }
    // The file names, joined with " · ".
    QString names() const;
    QString error() const { return m_error; }
    void setError(const QString &error);

    // What the file chooser gave, in order.
    static QUrl folder();
    Q_INVOKABLE void choose(const QList<QUrl> &urls);
    void chooseFiles(const QStringList &paths);
    // The message went: no photos, no error.
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void filesChanged();
    void errorChanged();

private:
    static bool isImage(const QString &path);

    QStringList m_files;
    QString m_error;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// A page of the web site to show in the web sheet. Every page is new: two pages with the same
// path are still different pages.
class WebPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened with AppState.openWeb")
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool closeOnAccount READ closeOnAccount CONSTANT)
public:
    WebPage(const QString &path, const QString &title, bool closeOnAccount, QObject *parent = nullptr)
        : QObject(parent), m_path(path), m_title(title), m_closeOnAccount(closeOnAccount)
    {
    }

    QString id() const { return m_id.toString(QUuid::WithoutBraces); }
    QString path() const { return m_path; }
    QString title() const { return m_title; }
    bool closeOnAccount() const { return m_closeOnAccount; }

private:
    const QUuid m_id = QUuid::createUuid();
    const QString m_path;
    const QString m_title;
    const bool m_closeOnAccount;
};

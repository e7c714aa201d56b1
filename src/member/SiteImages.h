// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMutex>
#include <QNetworkCookie>
#include <QObject>
#include <QQmlNetworkAccessManagerFactory>

// How the screens' images reach the service: with the program's identity headers and the member's
// cookies (ticket photos are the member's only). The engine loads images on threads of its own, so
// each of their clients reads a copy of the program's cookies that this object keeps up to date.
// Every image is bounded: its bytes, its time, and its pixels before they are decoded (for every
// image of the program: the bound is Qt's own, for the whole process).
// Made on the main thread, before the engine loads anything; lives as long as the engine.
class SiteImages : public QObject, public QQmlNetworkAccessManagerFactory
{
    Q_OBJECT
public:
    explicit SiteImages(QObject *parent = nullptr);

    QNetworkAccessManager *create(QObject *parent) override;

    // The cookies the service's images are sent with now.
    QList<QNetworkCookie> cookies() const;

private:
    void refresh();

    mutable QMutex m_mutex;
    QList<QNetworkCookie> m_cookies;
};

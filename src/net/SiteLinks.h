// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Site.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What screens read of the service client: absolute addresses of the service's links and the
// program's version, as `Site.abs(link)` and `Site.version` in QML.
class SiteLinks : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Site)
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    using QObject::QObject;

    // An absolute address for a service link (a path of the origin or a whole address); "" when
    // the link names no address.
    Q_INVOKABLE static QString abs(const QString &link) { return Site::abs(link); }
    static QString version() { return Site::version(); }
};

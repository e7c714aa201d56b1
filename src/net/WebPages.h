// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Endpoints.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The pages of the web site that screens open in the web sheet, for QML: `WebPages.subscribe`.
class WebPages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString signIn READ signIn CONSTANT)
    Q_PROPERTY(QString signUp READ signUp CONSTANT)
    Q_PROPERTY(QString subscribe READ subscribe CONSTANT)
    Q_PROPERTY(QString livePass READ livePass CONSTANT)
    Q_PROPERTY(QString phoneCheck READ phoneCheck CONSTANT)
    Q_PROPERTY(QString account READ account CONSTANT)
    Q_PROPERTY(QString subscription READ subscription CONSTANT)
    Q_PROPERTY(QString devices READ devices CONSTANT)
    Q_PROPERTY(QString security READ security CONSTANT)
public:
    using QObject::QObject;

    // The getters pass on constants of Endpoints, so an address is changed there and not here. A
    // new page needs both a getter here and a Q_PROPERTY line whose READ names it, or QML cannot
    // see it. The properties are CONSTANT and have no change signal: a getter whose value varied
    // during the run would leave QML bindings with the old one.
    static QString signIn() { return Endpoints::signIn; }
    static QString signUp() { return Endpoints::signUp; }
    static QString subscribe() { return Endpoints::subscribe; }
    static QString livePass() { return Endpoints::livePass; }
    static QString phoneCheck() { return Endpoints::phoneCheck; }
    static QString account() { return Endpoints::account; }
    static QString subscription() { return Endpoints::subscription; }
    static QString devices() { return Endpoints::devices; }
    static QString security() { return Endpoints::security; }
};

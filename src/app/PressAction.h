// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Qt Quick 6.4's buttons offer a screen reader a "Press" action that does nothing. Installed once,
// this gives every button (and list row made from one) a press that clicks it, as the mouse does.
class PressAction : public QObject
{
    Q_OBJECT
public:
    static void install();

private:
    using QObject::QObject;
    Q_SLOT void press();
};

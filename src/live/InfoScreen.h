// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"

#include <QList>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// The live page's information screen: its title and text, and its buttons, each a label and the
// command it gives the page ("reload", "vip", "pass", "replays" or "phone"). The screen reads the
// buttons as the rows of a list (LiveModel.infoButtons).
class InfoScreen
{
    Q_GADGET
    QML_VALUE_TYPE(infoScreen)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString title;
    QString text;
    QList<J> buttons; // {label, command}
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What screens cut out of a text by what a reader sees as one character (a letter with its
// accents, a flag, an emoji with its skin tone), for QML: `Graphemes.initial(name)`.
class Graphemes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The first grapheme cluster of a name, in upper case; "" for an empty name.
    Q_INVOKABLE static QString initial(const QString &name);
};

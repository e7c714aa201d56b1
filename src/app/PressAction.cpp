// SPDX-License-Identifier: GPL-3.0-or-later
#include "PressAction.h"

#include <QAccessible>

namespace {

// Asked for each object a screen reader reaches, before Qt's own factories: it only wires the
// button's press and lets Qt make the interface.
QAccessibleInterface *wirePress(const QString &, QObject *object)
{
    if (!object || !object->inherits("QQuickAbstractButton") || object->findChild<PressAction *>())
        return nullptr;
    const QList<QObject *> children = object->children();
    for (QObject *child : children) {
        if (child->inherits("QQuickAccessibleAttached"))
            QObject::connect(child, SIGNAL(pressAction()), new PressAction(object), SLOT(press()));
    }
    return nullptr;
}

} // namespace

void PressAction::install()
{
    QAccessible::installFactory(wirePress);
}

void PressAction::press()
{
    QObject *button = parent();
    if (button->property("enabled").toBool())
        QMetaObject::invokeMethod(button, "clicked");
}

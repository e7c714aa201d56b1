// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sets a property's field and announces it, only when the value changes.
template<typename Object, typename T>
void change(Object *object, T &field, T value, void (Object::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(object->*changed)();
}

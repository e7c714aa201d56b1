// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Rows.h"

#include <QStringList>

// What a screen reads of a list: one role of one row, or one role of every row.
inline QVariant cell(const Rows *rows, int row, const QByteArray &role)
{
    return rows->data(rows->index(row), rows->roleNames().key(role, -1));
}

inline QStringList column(const Rows *rows, const QByteArray &role)
{
    QStringList out;
    for (int i = 0; i < rows->count(); ++i)
        out.append(cell(rows, i, role).toString());
    return out;
}

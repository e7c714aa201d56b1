// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingList.h"

// Serves one flat list of rows to QML by role name; setRows replaces the rows whole, and item
// gives back the object kept behind a row number.
int RecordingList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordingList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return row.title;
    case SubRole:
        return row.sub;
    case WatchableRole:
        return row.watchable;
    case BookedRole:
        return row.booked;
    case LeavingRole:
        return row.leaving;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordingList::roleNames() const
{
    return {{TitleRole, "title"},
            {SubRole, "sub"},
            {WatchableRole, "watchable"},
            {BookedRole, "booked"},
            {LeavingRole, "leaving"}};
}

void RecordingList::setRows(QList<Row> rows)
{
    // The swap sits between the two reset calls, so that views drop their old indexes and read
    // everything again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

J RecordingList::item(int row) const
{
    // A row number outside the list, such as -1, gives a default J.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).item : J();
}

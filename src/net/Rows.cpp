// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rows.h"

Rows::Rows(Roles roles, QObject *parent) : QAbstractListModel(parent), m_roles(std::move(roles))
{
}

// Changes the rows in place instead of resetting the model, so a view can keep its position and
// delegates. Going from 5 items to 3 removes rows 3 to 4, then compares rows 0 to 2.
void Rows::replace(const QList<J> &items)
{
    const int before = count();
    const int after = int(items.size());
    const int common = std::min(before, after);
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_items.resize(after);
        endRemoveRows();
    }
    // The changed rows are announced as one span: changes in rows 1 and 4 signal 1 to 4, the equal
    // rows between them included.
    int first = -1, last = -1;
    for (int i = 0; i < common; ++i) {
        // An equal row is skipped, so a list that comes back the same emits no signal.
        if (m_items[i].value() == items[i].value())
            continue;
        m_items[i] = items[i];
        first = first < 0 ? i : first;
        last = i;
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last));
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_items.append(items.mid(before));
        endInsertRows();
    }
    if (after != before)
        Q_EMIT countChanged();
}

void Rows::append(const QList<J> &items)
{
    // With no items the last row would come before the first, a range beginInsertRows does not
    // accept.
    if (items.isEmpty())
        return;
    beginInsertRows({}, count(), count() + int(items.size()) - 1);
    m_items.append(items);
    endInsertRows();
    Q_EMIT countChanged();
}

int Rows::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : count();
}

QVariant Rows::data(const QModelIndex &index, int role) const
{
    // A role's number is its place in m_roles counted from Qt::UserRole, as roleNames() tells QML;
    // the two must stay in step. Built-in roles such as Qt::DisplayRole come out negative and give
    // an empty value.
    const int r = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || r < 0
        || r >= m_roles.size())
        return {};
    return m_roles[r].second(m_items[index.row()]);
}

QHash<int, QByteArray> Rows::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int r = 0; r < m_roles.size(); ++r)
        names.insert(Qt::UserRole + r, m_roles[r].first);
    return names;
}

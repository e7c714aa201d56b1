// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>

// One list of service items as the screens see it: each row is an item of an answer, each named
// role a reader of that item, so that QML reads typed roles and never the service's keys. New
// answers change only the rows that differ: an answer that brings nothing new rebuilds no delegate.
class Rows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using Reader = std::function<QVariant(const J &)>;
    using Roles = QList<std::pair<QByteArray, Reader>>;

    Rows(Roles roles, QObject *parent);

    int count() const { return int(m_items.size()); }
    const QList<J> &items() const { return m_items; }

    // Takes a whole new list: rows that stay the same keep their delegates.
    void replace(const QList<J> &items);
    // Adds rows at the end, in one insertion.
    void append(const QList<J> &items);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    Roles m_roles;
    QList<J> m_items;
};

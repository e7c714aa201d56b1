// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Page.h"

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

// The sidebar's rows, one per page in order: `page`, its `icon` (an emoji) and its `label`.
class PageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState.pages is the one list of pages")
public:
    enum Role { PageRole = Qt::UserRole + 1, IconRole, LabelRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

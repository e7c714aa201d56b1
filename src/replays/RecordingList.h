// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// One list of the recordings page (the member's recordings, the recoverable ones, the slots): a
// title, a second line, whether the row can be watched and, for a slot, whether it is booked already. The page keeps
// the service's objects behind the rows for the actions.
class RecordingList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by RecordingsModel")
public:
    enum Role { TitleRole = Qt::UserRole + 1, SubRole, WatchableRole, BookedRole, LeavingRole };

    struct Row
    {
        QString title;
        QString sub;
        bool watchable = false;
        bool booked = false;
        bool leaving = false; // withdrawn, the request not sent yet
        J item;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<Row> rows);
    // The service's object behind a row; absent for a row that is not there.
    J item(int row) const;
    const QList<Row> &rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

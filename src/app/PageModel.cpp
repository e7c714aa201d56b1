// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageModel.h"

// Serves the fixed page list as a flat model: the row number is an index into Page::all(), and
// each role is looked up from the page found there.
int PageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Page::all().size());
}

QVariant PageModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index that is invalid, out of range or from another model before at() is
    // reached, which needs a row within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Page::Value page = Page::all().at(index.row());
    switch (role) {
    case PageRole:
        return page;
    case IconRole:
        return Page::icon(page);
    case LabelRole:
    case Qt::DisplayRole:
        return Page::label(page);
    }
    return {};
}

QHash<int, QByteArray> PageModel::roleNames() const
{
    return {{PageRole, "page"}, {IconRole, "icon"}, {LabelRole, "label"}};
}

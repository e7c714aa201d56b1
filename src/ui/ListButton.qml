// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls

// A row of a list that acts as a button. An ItemDelegate alone is skipped by Tab: this one takes
// the keyboard (Space, Enter).
ItemDelegate {
    id: row

    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
}

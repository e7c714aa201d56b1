// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Velmora.Ui

// A full-width row of a list of choices: its text on the left, on a faint rounded card.
ListButton {
    id: row

    property color fill: Theme.rowFill
    property real corner: Theme.rowRadius

    padding: 9
    background: Rectangle {
        radius: row.corner
        color: row.down ? Theme.selection : row.fill
        border.width: row.visualFocus ? Theme.focusRing : 0
        border.color: Theme.accent
    }
}

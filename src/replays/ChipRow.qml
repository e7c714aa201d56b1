// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Velmora.Net
import Velmora.Ui

// One row of filter chips (key, label, current), scrolled sideways when it is wider than the page.
Flickable {
    id: chipRow

    property Rows chips
    signal picked(string key)

    implicitHeight: chipLine.implicitHeight
    Layout.fillWidth: true
    contentWidth: chipLine.implicitWidth
    flickableDirection: Flickable.HorizontalFlick
    clip: true

    Row {
        id: chipLine
        spacing: Theme.gap
        Repeater {
            model: chipRow.chips
            Chip {
                required property string key
                required property string label
                required property bool current
                text: label.replace(/&/g, "&&") // a lone "&" would mark a shortcut key
                chosen: current
                Accessible.name: label
                onClicked: chipRow.picked(key)
            }
        }
    }
}

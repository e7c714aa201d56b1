// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One row of filter chips ({key, text, current}), scrolled sideways when it is wider than the page.
Flickable {
    id: chipRow

    property var chips: []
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
            Button {
                required property var modelData
                text: modelData.text.replace(/&/g, "&&") // a lone "&" would mark a shortcut key
                palette.button: modelData.current ? Theme.chosen : Theme.mid
                onClicked: chipRow.picked(modelData.key)
            }
        }
    }
}

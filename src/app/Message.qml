// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// The centred notice with a title, an explanation and buttons, used for empty, error and
// signed-out states, full-window or inside a screen's area.
Item {
    id: message

    property string title
    property string text
    default property alias actions: actionRow.data

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(Theme.messageWidth, message.width) - 2 * Theme.messagePadding
        spacing: Theme.margin

        Label {
            Layout.fillWidth: true
            text: message.title
            font.bold: true
            font.pixelSize: Theme.titleSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            Layout.fillWidth: true
            visible: message.text !== ""
            text: message.text
            opacity: Theme.dimmed
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.gap
            spacing: Theme.gap
        }
    }
}

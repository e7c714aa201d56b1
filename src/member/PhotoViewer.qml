// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A photo of a ticket at its full size, inside the window: the program's own requests carry the
// member's cookies, which the service asks for its ticket files. Escape or "Fermer" closes it.
Popup {
    id: viewer

    property string source
    property string name

    function show(source, name) {
        viewer.source = source
        viewer.name = name
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width - 2 * Theme.margin : 0
    height: parent ? parent.height - 2 * Theme.margin : 0
    padding: Theme.margin
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // A Popup is no Item: the screen reader's dialog is its content.
    ColumnLayout {
        objectName: "photoViewer"
        Accessible.role: Accessible.Dialog
        Accessible.name: viewer.name
        anchors.fill: parent
        spacing: Theme.gap

        RowLayout {
            Label {
                text: viewer.name
                font.bold: true
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                text: "Fermer"
                focus: true
                onClicked: viewer.close()
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The whole picture, never cropped, no larger than it is.
            Image {
                id: full
                objectName: "photoFull"
                anchors.centerIn: parent
                width: Math.min(parent.width, implicitWidth)
                height: Math.min(parent.height, implicitHeight)
                source: viewer.source
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                Accessible.role: Accessible.Graphic
                Accessible.name: viewer.name
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: full.status === Image.Loading
            }
            Label {
                anchors.centerIn: parent
                visible: full.status === Image.Error
                text: "⚠️ Cette photo ne peut pas s'afficher pour le moment."
            }
        }
    }
}

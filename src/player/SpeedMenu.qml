// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls

// The playing speed of a replay, shown on its button ("1,25×"), chosen from its menu.
ToolButton {
    id: button

    required property var video

    function label(speed) {
        return String(speed).replace(".", ",") + "×"
    }

    objectName: "speed"
    text: label(video ? video.speed : 1)
    Accessible.name: qsTr("Vitesse de lecture")
    Accessible.description: text
    onClicked: menu.open()

    Menu {
        id: menu
        Repeater {
            model: [0.75, 1, 1.25, 1.5, 2]
            MenuItem {
                required property real modelData
                text: (button.video && modelData === button.video.speed ? "✓ " : "") + button.label(modelData)
                onTriggered: button.video.speed = modelData
            }
        }
    }
}

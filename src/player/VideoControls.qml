// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Velmora.Player
import Velmora.Ui

// The floating controls over a VideoSurface. With the surface's `controls`: the bar (ControlBar);
// without: only the full-screen toggle, which the bar has too. Picture in picture and full screen
// move the surface itself (picture and controls) into a window of their own, and back where it was.
Item {
    id: root

    required property VideoSurface surface
    readonly property var video: surface.video
    // "inline", "pip" (a small window that stays on top) or "full" (a full-screen window)
    readonly property string place: surface.place
    property Item home: null

    function move(where) {
        if (where === place)
            return
        if (place === "inline")
            home = surface.parent
        if (where === "pip")
            toCorner()
        surface.place = where
        surface.moveTo(where === "inline" ? home : outside.contentItem)
    }
    // The small window opens in the screen's bottom right corner, clear of the page.
    function toCorner() {
        const area = outside.screen
        outside.width = Theme.pipWidth
        outside.height = Theme.pipHeight
        outside.x = area.virtualX + area.width - Theme.pipWidth - Theme.pipMargin // qmllint disable type
        outside.y = area.virtualY + area.height - Theme.pipHeight - Theme.pipMargin // qmllint disable type
    }

    // Where the picture was, the stage says where it went and brings it back.
    ColumnLayout {
        objectName: "awayNotice"
        parent: root.place === "pip" ? root.home : null
        visible: root.place === "pip"
        anchors.centerIn: parent
        spacing: Theme.gap
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("📺 La vidéo est en incrustation, dans le coin de l'écran.")
            color: Theme.stageText
            font.pixelSize: Theme.headlineSize
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("↩️ Ramener la vidéo ici")
            onClicked: root.move("inline")
        }
    }

    anchors.fill: parent

    // In full screen the bar and the pointer leave the picture after a while without motion, and
    // come back on a move or a key.
    readonly property bool idle: place === "full" && !awake.running
    function wake() {
        awake.restart()
    }
    Timer {
        id: awake
        interval: Theme.idleHide
    }
    onPlaceChanged: wake()
    Keys.onPressed: event => {
        wake()
        event.accepted = false
    }
    Connections {
        target: outside
        function onActiveFocusItemChanged() {
            root.wake()
        }
    }

    HoverHandler {
        id: hover
        cursorShape: root.idle ? Qt.BlankCursor : Qt.ArrowCursor
        // Hover is also delivered as the picture redraws: only a pointer that moved counts.
        property point last
        onPointChanged: {
            if (point.scenePosition !== last) {
                last = point.scenePosition
                root.wake()
            }
        }
    }

    // Away from its home the surface fills its window, but for what docks beside it in full
    // screen; at home its own geometry comes back, and what was beside goes back where it was.
    readonly property Item beside: place === "full" ? surface.beside : null
    readonly property real besideWidth: beside ? beside.width : 0
    readonly property bool besideLeft: surface.besideEdge === Qt.LeftEdge
    Binding {
        target: root.surface; property: "x"; value: root.besideLeft ? root.besideWidth : 0
        when: root.place !== "inline"
    }
    Binding {
        target: root.surface; property: "y"; value: 0; when: root.place !== "inline"
    }
    Binding {
        target: root.surface; property: "width"; value: outside.width - root.besideWidth
        when: root.place !== "inline"
    }
    Binding {
        target: root.beside; property: "parent"; value: outside.contentItem; when: root.beside !== null
    }
    Binding {
        target: root.beside; property: "x"; value: root.besideLeft ? 0 : outside.width - root.besideWidth
        when: root.beside !== null
    }
    Binding {
        target: root.beside; property: "y"; value: 0; when: root.beside !== null
    }
    Binding {
        target: root.beside; property: "height"; value: outside.height; when: root.beside !== null
    }
    Binding {
        target: root.surface; property: "height"; value: outside.height; when: root.place !== "inline"
    }

    Shortcut {
        sequence: "Esc"
        enabled: root.place === "full"
        onActivated: {
            root.wake()
            root.move("inline")
        }
    }

    // The player's keys, whatever has focus in its window: a focused button does not take Space.
    // The surface with controls is the page's main video; a modal sheet over it blocks these.
    readonly property bool keys: root.surface.controls && root.video !== null
    readonly property real volumeStep: 5

    SeekKeys {
        video: root.video
        enabled: root.keys
    }

    Shortcut {
        sequence: "Space"
        enabled: root.keys
        onActivated: {
            root.wake()
            root.video.togglePause()
        }
    }
    Shortcut {
        sequence: "F"
        enabled: root.keys
        onActivated: {
            root.wake()
            root.move(root.place === "full" ? "inline" : "full")
        }
    }
    Shortcut {
        sequence: "M"
        enabled: root.keys
        onActivated: {
            root.wake()
            root.video.muted = !root.video.muted
        }
    }
    Shortcut {
        sequence: "Up"
        enabled: root.keys
        onActivated: {
            root.wake()
            root.video.volume = root.video.volume + root.volumeStep
        }
    }
    Shortcut {
        sequence: "Down"
        enabled: root.keys
        onActivated: {
            root.wake()
            root.video.volume = root.video.volume - root.volumeStep
        }
    }

    ControlBar {
        id: bar
        video: root.video
        place: root.place
        tools: root.surface.tools as BarTools
        onMoveTo: where => root.move(where)
        // Shown under the pointer, and while the keyboard is on one of its controls; in full screen
        // until the picture has rested a while. Faded out there, it leaves the accessibility tree too.
        visible: root.surface.controls && !(root.idle && opacity === 0)
        opacity: root.place === "full" ? (root.idle ? 0 : 1) : hover.hovered || bar.keyboard ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: Theme.margin }
    }

    ToolButton {
        id: cornerToggle
        objectName: "fullScreenToggle"
        visible: !root.surface.controls && !(root.idle && opacity === 0)
        opacity: root.place === "full" ? (root.idle ? 0 : 1) : hover.hovered || activeFocus ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        anchors { right: parent.right; bottom: parent.bottom; margins: Theme.margin }
        palette.buttonText: Theme.stageText
        text: root.place === "full" ? qsTr("Quitter le plein écran") : qsTr("Plein écran")
        background: Rectangle {
            radius: Theme.smallRadius
            color: Theme.overlay
            border.width: cornerToggle.visualFocus ? Theme.focusRing : 0
            border.color: Theme.accent
        }
        onClicked: root.move(root.place === "full" ? "inline" : "full")
    }

    // Full screen is the window manager's to grant; where none does (or there is none), the window
    // takes the screen's area itself once it has had time to answer.
    Timer {
        id: granted
        interval: Theme.fullScreenGrant
        running: root.place === "full"
        onTriggered: {
            const area = outside.screen // qmllint disable type
            if (outside.x !== area.virtualX || outside.y !== area.virtualY
                    || outside.width !== area.width || outside.height !== area.height) {
                outside.x = area.virtualX
                outside.y = area.virtualY
                outside.width = area.width
                outside.height = area.height
            }
        }
    }

    Window {
        id: outside
        objectName: "outsideWindow"
        title: root.place === "pip" ? qsTr("Incrustation") : qsTr("Plein écran")
        color: Theme.stage
        width: Theme.pipWidth
        height: Theme.pipHeight
        flags: root.place === "pip" ? Qt.Window | Qt.WindowStaysOnTopHint : Qt.Window
        // Shown until the surface has left it: it frees the picture by drawing a frame without it.
        visibility: root.place === "full" ? Window.FullScreen
                  : root.place === "pip" || root.surface.Window.window === outside ? Window.Windowed
                  : Window.Hidden
        // The × brings the picture home, as "Revenir" does; the window hides itself once the
        // picture has left it, as its visibility says.
        onClosing: close => {
            close.accepted = false
            root.move("inline")
        }
    }
}

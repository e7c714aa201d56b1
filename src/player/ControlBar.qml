// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// The bar of a VideoSurface's controls: play and pause, the times and a seek bar when the media
// has a duration, the speed of a replay, sound and volume, picture in picture and full screen. In a
// bar too narrow for the buttons' labels (the live page beside the chat in the smallest window)
// they show their symbols, under the same names.
Rectangle {
    id: bar

    required property var video
    // Where the picture is: "inline", "pip" or "full" (VideoControls.place).
    required property string place
    // The page's own buttons (VideoSurface.tools, a BarTools), before picture in picture.
    property BarTools tools: null
    readonly property bool seekable: video !== null && video.duration > 0
    // The keyboard is on one of its controls.
    readonly property bool keyboard: barKeys.activeFocus
    readonly property bool compact: width < wideWidth()

    // Asks for the picture to go "inline", "pip" or "full".
    signal moveTo(string where)

    // A media time as m:ss, or h:mm:ss from an hour on.
    function clock(seconds) {
        const whole = Math.max(0, Math.floor(seconds || 0))
        const h = Math.floor(whole / 3600)
        const m = Math.floor(whole % 3600 / 60)
        const s = whole % 60
        const two = n => (n < 10 ? "0" : "") + n
        return h > 0 ? h + ":" + two(m) + ":" + two(s) : m + ":" + two(s)
    }

    // What the shown controls need with their labels: the buttons' labels, the seek bar at its
    // narrowest, the rest as they are.
    function wideWidth() {
        let needed = row.anchors.leftMargin + row.anchors.rightMargin
        let shown = 0
        for (let i = 0; i < row.children.length; ++i) {
            const item = row.children[i]
            if (!item.visible)
                continue
            ++shown
            needed += item === toolSlot ? bar.tools.wideWidth
                    : item.wideWidth !== undefined ? item.wideWidth
                    : item.Layout.fillWidth ? item.Layout.minimumWidth
                    : item.Layout.preferredWidth > 0 ? item.Layout.preferredWidth : item.implicitWidth
        }
        return needed + row.spacing * Math.max(0, shown - 1)
    }

    objectName: "controlBar"
    height: Theme.controlBarHeight
    radius: Theme.radius
    color: Theme.overlay
    palette.buttonText: Theme.stageText
    palette.windowText: Theme.stageText

    FocusScope {
        id: barKeys
        anchors.fill: parent
        RowLayout {
            id: row
            objectName: "controlRow"
            anchors { fill: parent; leftMargin: Theme.cosy; rightMargin: Theme.cosy }
            spacing: Theme.small

            BarButton {
                objectName: "playPause"
                compact: bar.compact
                // At the end the item is stopped: play starts it again.
                readonly property bool stopped: bar.video && (bar.video.paused || bar.video.atEnd)
                label: stopped ? qsTr("Lecture") : qsTr("Pause")
                symbol: stopped ? "▶️" : "⏸️"
                onClicked: bar.video.togglePause()
            }
            Label {
                id: elapsed
                objectName: "elapsed"
                visible: bar.seekable
                text: bar.clock(bar.video ? bar.video.position : 0)
                font.pixelSize: Theme.captionSize
            }
            Slider {
                objectName: "seekBar"
                Accessible.name: qsTr("Position")
                // What the accessibility bridge reads as the value's range (from and to go unread).
                readonly property real minimumValue: from
                readonly property real maximumValue: to
                Accessible.description: elapsed.text + " / " + total.text
                visible: bar.seekable
                Layout.fillWidth: true
                Layout.minimumWidth: Theme.seekMinWidth
                from: 0
                to: bar.video ? bar.video.duration : 1
                value: bar.video ? bar.video.position : 0
                onMoved: bar.video.seek(value)
                // A screen reader's steps: the slider's own would move the handle, not the picture.
                Accessible.onIncreaseAction: bar.video.seekBy(10)
                Accessible.onDecreaseAction: bar.video.seekBy(-10)
            }
            Label {
                id: total
                objectName: "total"
                visible: bar.seekable
                text: bar.clock(bar.video ? bar.video.duration : 0)
                font.pixelSize: Theme.captionSize
            }
            Item {
                visible: !bar.seekable
                Layout.fillWidth: true
            }
            SpeedMenu {
                video: bar.video
                visible: bar.seekable
            }
            BarButton {
                objectName: "mute"
                compact: bar.compact
                label: bar.video && bar.video.muted ? qsTr("Remettre le son") : qsTr("Couper le son")
                symbol: bar.video && bar.video.muted ? "🔊" : "🔇"
                onClicked: bar.video.muted = !bar.video.muted
            }
            Slider {
                objectName: "volume"
                Accessible.name: qsTr("Volume")
                readonly property real minimumValue: from
                readonly property real maximumValue: to
                Layout.preferredWidth: Theme.volumeWidth
                from: 0
                to: 100
                value: bar.video ? bar.video.volume : 100
                onMoved: bar.video.volume = value
                // A screen reader's steps, which the slider's own would not pass on to the sound.
                Accessible.onIncreaseAction: bar.video.volume = value + 10
                Accessible.onDecreaseAction: bar.video.volume = value - 10
            }
            Item {
                id: toolSlot
                objectName: "toolSlot"
                visible: bar.tools !== null && bar.tools.implicitWidth > 0
                implicitWidth: bar.tools ? bar.tools.implicitWidth : 0
                implicitHeight: bar.tools ? bar.tools.implicitHeight : 0
                Binding {
                    target: bar.tools; property: "parent"; value: toolSlot; when: bar.tools !== null
                }
                Binding {
                    target: bar.tools; property: "compact"; value: bar.compact; when: bar.tools !== null
                }
            }
            BarButton {
                objectName: "pictureInPicture"
                compact: bar.compact
                label: bar.place === "pip" ? qsTr("Revenir") : qsTr("Incrustation")
                symbol: bar.place === "pip" ? "↩️" : "📺"
                onClicked: bar.moveTo(bar.place === "pip" ? "inline" : "pip")
            }
            BarButton {
                objectName: "fullScreenToggle"
                compact: bar.compact
                label: bar.place === "full" ? qsTr("Quitter le plein écran") : qsTr("Plein écran")
                symbol: bar.place === "full" ? "↩️" : "🖥️"
                onClicked: bar.moveTo(bar.place === "full" ? "inline" : "full")
            }
        }
    }
}

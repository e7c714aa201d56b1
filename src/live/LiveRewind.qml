// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// Over the live picture (it moves with the picture into full screen): the live indicator, which
// takes the member back to the live edge, and a seek bar over what can be sought of the stream,
// when that is more than a few segments. End is "Retour au direct" too.
RowLayout {
    id: rewind

    required property var model
    readonly property var video: model.video
    readonly property bool seekable: video.live && video.canSeek

    spacing: Theme.small

    Shortcut {
        sequence: "End"
        enabled: rewind.video.live
        onActivated: rewind.model.returnToLive()
    }

    Button {
        objectName: "liveIndicator"
        text: rewind.model.liveIndicator
        palette.buttonText: rewind.model.behindLive ? Theme.stageText : Theme.live
        Accessible.name: qsTr("Retour au direct")
        Accessible.description: rewind.model.behindLive ? rewind.model.liveIndicator + qsTr(" derrière le direct")
                                                        : qsTr("En direct")
        onClicked: {
            if (rewind.model.behindLive)
                rewind.model.returnToLive()
        }
    }
    Slider {
        objectName: "liveSeekBar"
        visible: rewind.seekable
        Layout.preferredWidth: Theme.liveSeekWidth
        from: rewind.video.seekStart
        to: rewind.video.seekEnd
        value: rewind.video.position
        stepSize: 10
        Accessible.name: qsTr("Position dans le direct")
        // What the accessibility bridge reads as the value's range (from and to go unread).
        readonly property real minimumValue: from
        readonly property real maximumValue: to
        Accessible.description: rewind.model.behindLive ? rewind.model.liveIndicator + qsTr(" derrière le direct")
                                                        : qsTr("En direct")
        onMoved: rewind.video.seek(value)
        // A screen reader's steps: the slider's own would move the handle, not the picture.
        Accessible.onIncreaseAction: rewind.video.seekBy(stepSize)
        Accessible.onDecreaseAction: rewind.video.seekBy(-stepSize)
    }
}

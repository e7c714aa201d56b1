// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Player
import Velmora.Ads

// The screen of one ad break: the ad on black, the label pill, "En savoir plus ↗", the skip button
// and the way to VIP. It makes its runner and starts it when shown; removing the view stops the
// break without `done`.
Rectangle {
    id: view

    required property adPlan ads // what the service says of the break's ads
    property int count: 1
    property bool preferShort: false
    property string pitch
    signal vip()
    signal done()

    color: Theme.stage

    AdRunner {
        id: run
        ads: view.ads
        count: view.count
        preferShort: view.preferShort
        onDone: view.done()
    }

    VideoSurface {
        anchors.fill: parent
        video: run.video
        controls: false
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.wide

        Label {
            objectName: "adLabel"
            text: run.label
            font.bold: true
            font.pixelSize: Theme.captionSize
            leftPadding: Theme.pillPaddingX
            rightPadding: Theme.pillPaddingX
            topPadding: Theme.pillPaddingY
            bottomPadding: Theme.pillPaddingY
            background: Rectangle {
                radius: height / 2
                color: Theme.pill
            }
        }
        Item {
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                visible: run.hasLink
                text: "En savoir plus ↗"
                onClicked: run.learnMore()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "skip"
                visible: run.skipLabel !== ""
                text: run.skipLabel
                enabled: run.canSkip
                onClicked: run.skip()
            }
        }
        Button {
            text: "👑 " + (view.pitch !== "" ? view.pitch : "Marre des pubs ? Passe VIP")
            palette.button: Theme.vip
            palette.buttonText: Theme.vipText
            onClicked: view.vip()
        }
    }

    Component.onCompleted: run.start()
    Component.onDestruction: run.stop()
}

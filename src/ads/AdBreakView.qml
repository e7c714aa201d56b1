import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Player
import Velmora.Ads

// The screen of one ad break: the ad on black, the label pill, "En savoir plus ↗", the skip button
// and the way to VIP. It makes its runner and starts it when shown; removing the view stops the
// break without `done`.
Rectangle {
    id: view

    required property var ads  // the "ads" object of the service's answer
    property int count: 1
    property bool preferShort: false
    property string pitch
    signal vip()
    signal done()

    color: "black"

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
        anchors.margins: 12

        Label {
            objectName: "adLabel"
            text: run.label
            font.bold: true
            font.pixelSize: 11
            leftPadding: 10
            rightPadding: 10
            topPadding: 5
            bottomPadding: 5
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.6)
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
            palette.button: "gold"
            palette.buttonText: "black"
            onClicked: view.vip()
        }
    }

    Component.onCompleted: run.start()
    Component.onDestruction: run.stop()
}

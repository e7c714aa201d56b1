// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Player
import Velmora.Ads
import Velmora.App
import Velmora.Replays

// The player of one replay or recording: the way back, the title and quality line, and the stage
// of the viewing's phase (ad break, failure, opening, countdown, video). Its viewing starts when
// it is shown and stops when it is removed.
ColumnLayout {
    id: player

    required property string vid
    required property string label
    property bool recording: false
    signal back()
    signal openWeb(string path, string title)

    spacing: 0

    ReplayModel {
        id: session
        vid: player.vid
        recording: player.recording
    }
    Component.onCompleted: session.start()
    Component.onDestruction: session.stop()

    RowLayout {
        Layout.margins: Theme.margin
        spacing: Theme.margin
        Button {
            objectName: "back"
            text: player.recording ? "‹ Enregistrements" : "‹ Replays"
            onClicked: player.back()
        }
        ColumnLayout {
            spacing: 0
            Label {
                text: player.label
                font.pixelSize: Theme.headlineSize
                font.bold: true
            }
            Label {
                objectName: "meta"
                text: session.meta
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
        }
    }

    Loader {
        objectName: "stage"
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: [adBreak, failed, opening, countdown, video][session.phase]
    }

    Component {
        id: adBreak
        AdBreakView {
            ads: session.ads
            count: session.adsCount
            preferShort: session.midRoll
            pitch: session.ads.pitch
            onDone: session.adsDone()
            onVip: player.openWeb("/abonnement/", "Devenir VIP")
        }
    }

    Component {
        id: failed
        Message {
            title: "⚠️ " + session.error
            Button {
                text: "Retour aux replays"
                onClicked: player.back()
            }
        }
    }

    Component {
        id: opening
        Item {
            BusyIndicator {
                anchors.centerIn: parent
            }
        }
    }

    Component {
        id: countdown
        Message {
            title: "Accès gratuit dans " + session.left + " s"
        }
    }

    Component {
        id: video
        VideoSurface {
            video: session.video
            controls: true
            NowPlaying {
                video: session.video
                title: player.label
            }
            // Over the last frame: the replay is over, to watch again or to leave.
            Rectangle {
                anchors.fill: parent
                visible: session.finished
                color: Theme.overlay
                Message {
                    anchors.fill: parent
                    title: "Replay terminé"
                    Button {
                        text: "↺ Revoir"
                        onClicked: session.watchAgain()
                    }
                    Button {
                        text: player.recording ? "Retour aux enregistrements" : "Retour aux replays"
                        onClicked: player.back()
                    }
                }
            }
            Label {
                objectName: "reconnecting"
                anchors.centerIn: parent
                visible: session.reconnecting
                text: "Connexion perdue, reprise dans un instant…"
                color: Theme.stageText
                padding: Theme.margin
                background: Rectangle {
                    radius: Theme.radius
                    color: Theme.overlay
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Net
import Velmora.Player
import Velmora.Ads
import Velmora.App
import Velmora.Live
import Velmora.Chat
import Velmora.Ui

// The live page: channel and antenna buttons, the stage (stream, ad break, gate or information
// screen), the programme's information bar, and the chat column on the right.
Item {
    id: view

    // Site pages and other sidebar pages are the window's to open ("replays": the page's raw name).
    signal openWeb(string path, string title)
    signal showPage(string page)

    readonly property var st: live.st

    function act(action) {
        switch (action) {
        case "reload": live.reload(); break
        case "vip": view.openWeb("/abonnement/", "Devenir VIP"); break
        case "pass": view.openWeb("/abonnement/?src=live_quota&offre=live_pass#offre-live_pass", "Pass Live"); break
        case "phone": view.openWeb("/account/phone.php", "Vérification"); break
        case "replays": view.showPage("replays"); break
        }
    }

    LiveModel {
        id: live
        onSignedOut: AppState.refresh()
    }
    Component.onCompleted: live.start()
    Component.onDestruction: live.stop()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                objectName: "channelBar"
                Layout.margins: 10
                visible: channelRepeater.count + antennaRepeater.count > 0
                Repeater {
                    id: channelRepeater
                    model: LiveTexts.channels(view.st)
                    Button {
                        required property var modelData
                        text: modelData.title
                        palette.button: modelData.key === J.s(view.st.program?.key) ? "darkcyan" : "#3a3f58"
                        onClicked: live.chooseChannel(modelData.key)
                    }
                }
                Repeater {
                    id: antennaRepeater
                    model: LiveTexts.antennas(view.st)
                    Button {
                        required property var modelData
                        text: modelData.title
                        palette.button: modelData.id === J.s(view.st.sa_pref) ? "darkcyan" : "#3a3f58"
                        onClicked: live.chooseAntenna(modelData.id)
                    }
                }
            }

            Loader {
                objectName: "stage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: [adBreak, loading, gate, stream, info][live.phase]
            }

            ColumnLayout {
                Layout.margins: 12
                spacing: 3
                Label {
                    text: LiveTexts.titleLine(view.st)
                    font.bold: true
                    font.pixelSize: 16
                }
                Label {
                    text: LiveTexts.statusLine(view.st)
                    font.pixelSize: 11
                    opacity: 0.7
                }
                Label {
                    readonly property string line: LiveTexts.freeMinutesLine(view.st, live.remaining)
                    visible: line !== ""
                    text: line
                    font.bold: true
                    font.pixelSize: 11
                    color: "gold"
                }
                Label {
                    readonly property string line: LiveTexts.freeVersionLine(view.st)
                    visible: line !== ""
                    text: line
                    font.pixelSize: 11
                    color: "gold"
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Qt.rgba(1, 1, 1, 0.12)
        }

        ChatView {
            objectName: "chatColumn"
            Layout.fillHeight: true
            implicitWidth: Theme.chatWidth
            room: J.s(view.st?.program?.chat)
            roomLabel: J.s(view.st?.program?.emoji) + " " + J.s(view.st?.program?.title)
        }
    }

    Component {
        id: loading
        Item {
            BusyIndicator {
                anchors.centerIn: parent
            }
        }
    }

    Component {
        id: gate
        Message {
            title: "⏱️ Accès au direct dans " + live.left + " s"
            text: "Beaucoup de monde en ce moment : l'accès gratuit est échelonné. Les VIP entrent immédiatement."
            Button {
                text: "Passer VIP"
                onClicked: view.act("vip")
            }
        }
    }

    Component {
        id: stream
        Item {
            VideoSurface {
                id: liveSurface
                anchors.fill: parent
                video: live.video
                controls: true
                NowPlaying {
                    video: liveSurface.video
                    title: J.s(view.st?.program?.title)
                    live: true
                }
            }
            // While the player waits for data: the last picture stays, but the page shows life.
            BusyIndicator {
                objectName: "streamWaiting"
                anchors.centerIn: parent
                running: live.video.waiting
            }
            Button {
                objectName: "qualityMenu"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 10
                width: 130
                visible: live.qualities.length >= 2
                text: "⚙ " + live.quality
                onClicked: qualityMenu.open()
                Menu {
                    id: qualityMenu
                    Repeater {
                        model: live.qualities
                        MenuItem {
                            required property var modelData
                            text: (modelData.label === live.quality ? "✓ " : "") + modelData.label
                            onTriggered: live.pick(modelData.label)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: info
        Message {
            readonly property var screen: LiveTexts.infoScreen(view.st, live.error)
            title: screen.title
            text: screen.text
            Repeater {
                model: screen.buttons
                Button {
                    required property var modelData
                    text: modelData.text
                    onClicked: view.act(modelData.action)
                }
            }
        }
    }

    Component {
        id: adBreak
        // Each break has its own view and runner: another count or kind of break makes them anew.
        Repeater {
            model: [live.adsCount * 10 + (live.midRoll ? 1 : 0)]
            AdBreakView {
                objectName: "adBreak"
                anchors.fill: parent
                ads: view.st.ads
                count: live.adsCount
                preferShort: live.midRoll
                pitch: J.s(view.st.ads?.vip_pitch)
                onDone: live.adsDone()
                onVip: view.act("vip")
            }
        }
    }
}

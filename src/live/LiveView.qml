// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Player
import Velmora.Ads
import Velmora.App
import Velmora.Live
import Velmora.Chat
import Velmora.Ui

// The live page: channel and antenna buttons, the stage (stream, ad break, gate or information
// screen), the programme's information bar, and the chat column on the right. In theatre mode (T,
// or the bar's button; T or Escape again ends it) the stage and the chat take the whole window; in
// full screen the chat docks beside the picture or hides (C, or the bar's button).
Item {
    id: view

    // The programme's title, for the media panel, whose own `live` flag hides the model's id.
    readonly property string programTitle: live.program.title

    // Site pages and other sidebar pages are the window's to open ("replays": the page's raw name).
    signal openWeb(string path, string title)
    signal showPage(string page)
    // Theatre mode: the page asks for the whole window, the sidebar stepping aside.
    signal wholeWindow(bool whole)
    property bool theatre: false
    onTheatreChanged: view.wholeWindow(theatre)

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

    Shortcut {
        sequence: "T"
        onActivated: view.theatre = !view.theatre
    }
    Shortcut {
        sequence: "Esc"
        enabled: view.theatre
        onActivated: view.theatre = false
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                objectName: "channelBar"
                Layout.margins: Theme.margin
                visible: live.channels.count + live.antennas.count > 0 && !view.theatre
                Repeater {
                    model: live.channels
                    Chip {
                        required property string key
                        required property string title
                        text: title
                        chosen: key === live.program.key
                        onClicked: live.chooseChannel(key)
                    }
                }
                Repeater {
                    model: live.antennas
                    Chip {
                        required property string key
                        required property string title
                        text: title
                        chosen: key === live.antenna
                        onClicked: live.chooseAntenna(key)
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
                objectName: "programInfo"
                visible: !view.theatre
                Layout.margins: Theme.wide
                spacing: Theme.tight
                Label {
                    text: live.titleLine
                    font.bold: true
                    font.pixelSize: Theme.headlineSize
                }
                Label {
                    text: live.statusLine
                    font.pixelSize: Theme.captionSize
                    opacity: Theme.dimmed
                }
                Label {
                    visible: text !== ""
                    text: live.freeMinutesLine
                    font.bold: true
                    font.pixelSize: Theme.captionSize
                    color: Theme.notice
                }
                Label {
                    visible: text !== ""
                    text: live.freeVersionLine
                    font.pixelSize: Theme.captionSize
                    color: Theme.notice
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: Theme.hairline
            color: Theme.divider
        }

        // The chat's home; in full screen it may dock beside the picture instead.
        Item {
            Layout.fillHeight: true
            implicitWidth: Theme.chatWidth
            ChatView {
                id: chatView
                objectName: "chatColumn"
                anchors.fill: parent
                room: live.program.chat
                roomKnown: live.phase !== LiveModel.Loading
                roomLabel: live.program.emoji + " " + live.program.title
            }
        }
    }

    ChatDock {
        id: chatDock
        objectName: "chatDock"
        chat: chatView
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
                objectName: "liveSurface"
                // Away in full screen the controls lay the picture out beside the docked chat.
                anchors.fill: place === "inline" ? parent : undefined
                video: live.video
                controls: true
                beside: chatDock.shown ? chatDock : null
                besideEdge: chatDock.side === "left" ? Qt.LeftEdge : Qt.RightEdge
                // In the bar: the chat beside full screen, theatre mode in the page.
                tools: BarTools {
                    id: liveTools
                    // Checked, as a chosen chip; the full-screen window has no palette of its own.
                    palette.button: Theme.chosen
                    BarButton {
                        objectName: "chatDockToggle"
                        compact: liveTools.compact
                        visible: liveSurface.place === "full"
                        label: "Chat à côté"
                        symbol: "💬"
                        checkable: true
                        checked: chatDock.docked
                        // The click's own toggle would undo the binding: the state comes back from the dock.
                        onToggled: {
                            chatDock.toggle()
                            checked = Qt.binding(() => chatDock.docked)
                        }
                    }
                    BarButton {
                        objectName: "theatreToggle"
                        compact: liveTools.compact
                        visible: liveSurface.place === "inline"
                        label: "Mode théâtre"
                        symbol: "🎭"
                        checkable: true
                        checked: view.theatre
                        onToggled: {
                            view.theatre = !view.theatre
                            checked = Qt.binding(() => view.theatre)
                        }
                    }
                }
                Shortcut {
                    sequence: "C"
                    enabled: liveSurface.place === "full"
                    onActivated: chatDock.toggle()
                }
                NowPlaying {
                    video: liveSurface.video
                    title: view.programTitle
                    live: true
                }
                Binding {
                    target: chatDock
                    property: "surface"
                    value: liveSurface
                }
                LiveRewind {
                    model: live
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.margins: Theme.margin
                }
            }
            // While the player waits for data, or the stream is played again after it stopped: the
            // last picture stays, but the page shows life.
            BusyIndicator {
                objectName: "streamWaiting"
                anchors.centerIn: parent
                running: live.video.waiting || live.recovering
            }
            // What "Auto" plays, beside the menu: the menu's items name the choices alone.
            Label {
                objectName: "autoVariant"
                anchors.verticalCenter: qualityButton.verticalCenter
                anchors.right: qualityButton.left
                anchors.rightMargin: Theme.gap
                visible: qualityButton.visible && live.quality === "Auto" && text !== ""
                text: live.video.variant
            }
            Button {
                id: qualityButton
                objectName: "qualityMenu"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: Theme.margin
                width: Theme.qualityMenuWidth
                visible: live.qualities.count >= 2
                text: "⚙ " + live.quality
                onClicked: qualityMenu.open()
                Menu {
                    id: qualityMenu
                    objectName: "qualityChoices"
                    Repeater {
                        model: live.qualities
                        MenuItem {
                            required property string label
                            text: (label === live.quality ? "✓ " : "") + label
                            onTriggered: live.pick(label)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: info
        Message {
            title: live.infoScreen.title
            text: live.infoScreen.text
            Repeater {
                model: live.infoButtons
                Button {
                    required property string label
                    required property string command
                    text: label
                    onClicked: view.act(command)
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
                ads: live.ads
                count: live.adsCount
                preferShort: live.midRoll
                pitch: live.ads.pitch
                onDone: live.adsDone()
                onVip: view.act("vip")
            }
        }
    }
}

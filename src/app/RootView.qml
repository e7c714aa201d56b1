// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Velmora.Net
import Velmora.Ui
import Velmora.App

// What the window shows: the connection notice, the start-up progress, the application proper
// or the signed-out notice, and over any of them the web sheet while AppState.web is set.
Item {
    id: root

    // The screen of each page, by its QML address; a page without one shows an empty area.
    readonly property var screens: ({
        [Page.Live]: "qrc:/Velmora/Live/LiveView.qml",
        [Page.Replays]: "qrc:/Velmora/Replays/ReplaysView.qml",
        [Page.Recordings]: "qrc:/Velmora/Replays/RecordingsView.qml",
        [Page.Messages]: "qrc:/Velmora/Member/MessagesView.qml",
        [Page.Notifs]: "qrc:/Velmora/Member/NotifsView.qml",
        [Page.Tickets]: "qrc:/Velmora/Member/TicketsView.qml",
        [Page.Account]: "qrc:/Velmora/Member/AccountView.qml"
    })

    // The window's keys: Ctrl+1…7 show the sidebar's pages in their order, Ctrl+Q quits from any
    // of the program's windows. The player's keys belong to its controls.
    Instantiator {
        model: AppState.logged ? AppState.pages : null
        delegate: Shortcut {
            required property int index
            required property var page
            sequence: "Ctrl+" + (index + 1)
            onActivated: AppState.page = page
        }
    }
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    // Each state's first control takes the keyboard, so that Space acts at once without a Tab.
    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: AppState.profileProblem !== "" ? unusableProfile
                         : AppState.offline ? offline
                         : !AppState.hasMe ? loading
                         : AppState.logged ? application : signedOut
    }

    Component {
        id: unusableProfile
        Message {
            title: "Profil inutilisable"
            text: AppState.profileProblem
            Button {
                text: "Quitter"
                Component.onCompleted: forceActiveFocus()
                onClicked: Qt.quit()
            }
        }
    }

    Component {
        id: offline
        Message {
            title: "Connexion impossible"
            text: "Vérifie ta connexion Internet, puis réessaie."
            Button {
                text: "Réessayer"
                Component.onCompleted: forceActiveFocus()
                onClicked: AppState.refresh()
            }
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
        id: application
        RowLayout {
            id: frame
            // The page shown has the whole window (the live page's theatre mode); another page does not.
            property bool wholeWindow: false
            spacing: 0
            Sidebar {
                visible: !frame.wholeWindow
                Layout.fillHeight: true
            }
            Rectangle {
                visible: !frame.wholeWindow
                Layout.fillHeight: true
                implicitWidth: Theme.hairline
                color: Theme.divider
            }
            Loader {
                id: screen
                objectName: "screen"
                Layout.fillWidth: true
                Layout.fillHeight: true
                source: root.screens[AppState.page] ?? ""
                onSourceChanged: frame.wholeWindow = false
                // What a screen asks of the window: a site page in the sheet, another sidebar page,
                // the whole window.
                Connections {
                    target: screen.item
                    ignoreUnknownSignals: true
                    function onOpenWeb(path, title) { AppState.openWeb(path, title, false) }
                    function onShowPage(page) { AppState.showPage(page) }
                    function onWholeWindow(whole) { frame.wholeWindow = whole }
                }
            }
        }
    }

    Component {
        id: signedOut
        Message {
            title: "Velmora"
            text: "Le live, les replays, les chats et ton espace membre. Un compte est nécessaire."
            Button {
                text: "Se connecter"
                highlighted: true
                Component.onCompleted: forceActiveFocus()
                onClicked: AppState.openWeb(WebPages.signIn, "Connexion", true)
            }
            Button {
                text: "Créer un compte"
                onClicked: AppState.openWeb(WebPages.signUp, "Créer un compte", true)
            }
        }
    }

    // Made only while a page is shown, so that the web engine starts with the first sheet.
    Loader {
        id: sheet
        Connections {
            target: AppState
            function onWebChanged() {
                if (AppState.web)
                    sheet.setSource("WebSheet.qml", { page: AppState.web })
                else
                    sheet.source = ""
            }
        }
    }
}

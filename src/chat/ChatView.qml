// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Chat

// The chat column beside the stream: channel tabs and online count, the poll and the game, the
// messages, the status line and what the member writes.
Item {
    id: view

    // The programme's chat room ("" means the public room) and its tab's label.
    property string room
    property string roomLabel
    // False while the page does not know its programme yet: the chat waits for its room rather
    // than open the public one for a moment.
    property bool roomKnown: true
    // The message being answered in the channel shown: {id, pseudo}, or null.
    property alias reply: chatInput.reply
    readonly property alias model: chatModel
    readonly property alias input: chatInput.field
    readonly property alias rowMenu: messageList.rowMenu

    function send() {
        chatInput.send()
    }
    function askTheVoice() {
        chatInput.askTheVoice()
    }

    ChatModel {
        id: chatModel
        watching: messageList.following
    }
    function join() {
        if (view.roomKnown)
            chatModel.setRoom(view.room)
    }
    Component.onCompleted: join()
    Component.onDestruction: chatModel.stop()
    onRoomChanged: join()
    onRoomKnownChanged: join()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: Theme.gap
            RowLayout {
                objectName: "tabs"
                Repeater {
                    model: [
                        {key: view.room === "" ? "pub" : view.room, label: view.roomLabel, shown: true},
                        {key: "vip", label: "👑 VIP", shown: chatModel.vipTab},
                        {key: "vipplus", label: "💎 VIP+", shown: chatModel.vipPlusTab},
                    ]
                    Chip {
                        required property var modelData
                        // The member's mentions that came while they looked elsewhere.
                        readonly property int mentions: chatModel.mentions[modelData.key] ?? 0
                        visible: modelData.shown
                        text: modelData.label + (mentions > 0 ? "  @" + mentions : "")
                        // The programme's chip above bears the same label: the tab says it is the chat's.
                        Accessible.name: "Salon " + modelData.label
                                         + (mentions > 0 ? ", " + mentions + (mentions === 1 ? " mention" : " mentions") : "")
                        chosen: chatModel.channel === modelData.key
                        idle: Theme.tab
                        onClicked: chatModel.go(modelData.key)
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "online"
                text: chatModel.online
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
            ToolButton {
                objectName: "chatSettings"
                text: "⚙️"
                Accessible.name: "Réglages du chat"
                onClicked: settingsPanel.open()
            }
        }

        PollCard {
            chat: chatModel
            Layout.fillWidth: true
            Layout.leftMargin: Theme.gap
            Layout.rightMargin: Theme.gap
        }

        GameCard {
            chat: chatModel
            Layout.fillWidth: true
            Layout.leftMargin: Theme.gap
            Layout.rightMargin: Theme.gap
        }

        // Find in the chat: the rows kept, by pseudo or text; Return goes to the match above,
        // Shift+Return back down; the list holds still on the match; Escape closes.
        RowLayout {
            id: findBar
            objectName: "findBar"

            // The matches' ids, oldest first, and the one shown (0: none).
            property var found: []
            property real foundId: 0

            function open() {
                findBar.visible = true
                findField.forceActiveFocus()
                findField.selectAll()
            }
            function close() {
                findBar.visible = false
                findBar.found = []
                findBar.foundId = 0
                chatInput.field.forceActiveFocus()
            }
            // Finds again (rows come and go) and shows the match `step` places older (-1: newer);
            // a new search starts at the newest match.
            function step(step) {
                findBar.found = chatModel.msgs.find(findField.text)
                const count = findBar.found.length
                if (count === 0) {
                    findBar.foundId = 0
                    return
                }
                const at = findBar.found.indexOf(findBar.foundId)
                const next = at < 0 ? count - 1 : (at - step + count) % count
                findBar.foundId = findBar.found[next]
                messageList.showRow(chatModel.msgs.rowOf(findBar.foundId))
            }

            visible: false
            Layout.leftMargin: Theme.gap
            Layout.rightMargin: Theme.gap
            TextField {
                id: findField
                objectName: "findField"
                Layout.fillWidth: true
                placeholderText: "Chercher dans le chat"
                Accessible.name: placeholderText
                Accessible.description: findCount.text
                onTextEdited: {
                    findBar.foundId = 0
                    findBar.step(0)
                }
                Keys.onReturnPressed: event => findBar.step(event.modifiers & Qt.ShiftModifier ? -1 : 1)
                Keys.onEnterPressed: event => findBar.step(event.modifiers & Qt.ShiftModifier ? -1 : 1)
                // Escape closes the search before the window's own Escape (full screen, theatre) takes it.
                Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
                Keys.onEscapePressed: findBar.close()
            }
            Label {
                id: findCount
                objectName: "findCount"
                text: findField.text.trim() === "" ? ""
                    : findBar.found.length === 0 ? "Aucun message"
                    : (findBar.found.length - findBar.found.indexOf(findBar.foundId)) + " / " + findBar.found.length
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
            ToolButton {
                text: "↑"
                Accessible.name: "Message trouvé précédent"
                onClicked: findBar.step(1)
            }
            ToolButton {
                text: "↓"
                Accessible.name: "Message trouvé suivant"
                onClicked: findBar.step(-1)
            }
            ToolButton {
                text: "✕"
                Accessible.name: "Fermer la recherche"
                onClicked: findBar.close()
            }
        }
        Shortcut {
            sequence: StandardKey.Find
            onActivated: findBar.open()
        }

        ChatMessageList {
            id: messageList
            chat: chatModel
            Layout.fillWidth: true
            Layout.fillHeight: true
            onReplyAsked: message => chatInput.answer(message)
            onSaidAsked: pseudo => saidPanel.show(pseudo)
        }

        Label {
            objectName: "status"
            visible: chatModel.status !== ""
            Layout.fillWidth: true
            padding: Theme.small
            text: chatModel.status
            font.pixelSize: Theme.captionSize
            color: Theme.chatStatus
            wrapMode: Text.Wrap
        }

        ChatInput {
            id: chatInput
            chat: chatModel
        }
    }

    // What one member said in the messages kept.
    Popup {
        id: saidPanel
        objectName: "saidPanel"

        property string pseudo
        property var lines: []

        function show(pseudo) {
            saidPanel.pseudo = pseudo
            saidPanel.lines = chatModel.msgs.said(pseudo)
            saidPanel.open()
        }

        x: Theme.gap
        y: Theme.controlBarHeight
        width: view.width - 2 * Theme.gap
        height: view.height - y - Theme.gap
        modal: true
        focus: true
        padding: Theme.margin
        onOpened: saidList.forceActiveFocus()

        ColumnLayout {
            anchors.fill: parent
            spacing: Theme.small
            Label {
                objectName: "saidTitle"
                Layout.fillWidth: true
                text: "Messages de " + saidPanel.pseudo + " (" + saidPanel.lines.length + ")"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.bold: true
            }
            ListView {
                id: saidList
                objectName: "saidList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: Theme.small
                model: saidPanel.lines
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: "Messages de " + saidPanel.pseudo
                ScrollBar.vertical: ScrollBar {}
                delegate: Label {
                    required property string modelData
                    width: saidList.width
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData
                }
            }
            Button {
                Layout.alignment: Qt.AlignRight
                text: "Fermer"
                onClicked: saidPanel.close()
            }
        }
    }

    ChatSettingsPanel {
        id: settingsPanel
        x: Theme.gap
        y: Theme.controlBarHeight
        width: view.width - 2 * Theme.gap
        height: Math.min(implicitHeight, view.height - y - Theme.gap)
    }
}

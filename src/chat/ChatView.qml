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

        ChatMessageList {
            id: messageList
            chat: chatModel
            Layout.fillWidth: true
            Layout.fillHeight: true
            onReplyAsked: message => chatInput.answer(message)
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

    ChatSettingsPanel {
        id: settingsPanel
        x: Theme.gap
        y: Theme.controlBarHeight
        width: view.width - 2 * Theme.gap
        height: Math.min(implicitHeight, view.height - y - Theme.gap)
    }
}

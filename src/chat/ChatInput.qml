// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Chat

// What the member writes: the message being answered, quick commands, emoji, the field and its
// send button.
ColumnLayout {
    id: chatInput

    required property ChatModel chat
    // The message being answered: {id, pseudo}, or null.
    property var reply: null
    readonly property alias field: messageField

    // The send rule: trimmed and cut by the model, cleared only once the service took it.
    function send() {
        const text = chatInput.chat.sendable(messageField.text, chatInput.chat.maxLen) // qmllint disable type
        if (text !== "")
            chatInput.chat.submit(text, chatInput.reply ? chatInput.reply.id : 0)
    }
    function askTheVoice() {
        if (!messageField.text.toLowerCase().startsWith("/voix"))
            messageField.text = "/voix "
    }

    spacing: 0

    Connections {
        target: chatInput.chat
        function onSendDone(ok) {
            if (ok) {
                messageField.text = ""
                chatInput.reply = null
            }
        }
    }

    RowLayout {
        objectName: "replyBar"
        visible: chatInput.reply !== null
        Layout.leftMargin: Theme.margin
        Layout.rightMargin: Theme.margin
        Label {
            text: "↪ Réponse à " + (chatInput.reply ? chatInput.reply.pseudo : "")
            font.pixelSize: Theme.captionSize
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            text: "✕"
            flat: true
            onClicked: chatInput.reply = null
        }
    }

    RowLayout {
        Layout.leftMargin: Theme.gap
        Layout.rightMargin: Theme.gap
        spacing: 6
        Button {
            text: "❓ La Voix"
            onClicked: chatInput.askTheVoice()
        }
        Button {
            text: "⚡ Hype"
            onClicked: chatInput.chat.runCommand("/hype")
        }
        Button {
            id: emojiButton
            text: "😀"
            Layout.preferredWidth: 56
            onClicked: emojiMenu.popup(emojiButton, 0, emojiButton.height)
            // Items put in by hand: a Repeater's items, moved into the menu, are stacked wrongly.
            Menu {
                id: emojiMenu
                Instantiator {
                    model: chatInput.chat.emojis
                    delegate: MenuItem {
                        required property string modelData
                        text: modelData
                        onTriggered: messageField.text += modelData
                    }
                    onObjectAdded: (index, item) => emojiMenu.insertItem(index, item)
                    onObjectRemoved: (index, item) => emojiMenu.removeItem(item)
                }
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }

    RowLayout {
        Layout.margins: Theme.gap
        TextField {
            id: messageField
            objectName: "field"
            Layout.fillWidth: true
            placeholderText: "Écris un message…"
            Accessible.name: placeholderText
            onAccepted: chatInput.send()
        }
        BusyIndicator {
            visible: chatInput.chat.sending
            running: visible
            implicitWidth: Theme.smallSpinner
            implicitHeight: Theme.smallSpinner
        }
        Button {
            text: "➤"
            onClicked: chatInput.send()
        }
    }
}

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
    // The message being answered in the channel shown: {id, pseudo}, or null. A quote belongs to its
    // room: each channel's waits, in `replies`, while another is shown.
    property var reply: null
    property var replies: ({})
    property string replyChannel
    // The channel of the last message sent: its answer clears that channel's reply.
    property string sentIn
    // The field's text as it last fitted the room's limit.
    property string fitting
    // Near the room's limit, the field tells how many characters remain.
    readonly property real remaining: chatInput.chat.maxLen - chatInput.chat.length(messageField.text) // qmllint disable type
    readonly property bool nearLimit: remaining <= 20
    readonly property string remainingText: remaining + (remaining > 1 ? " caractères restants" : " caractère restant")
    readonly property alias field: messageField

    // The send rule: trimmed and cut by the model, cleared only once the service took it.
    function send() {
        const text = chatInput.chat.sendable(messageField.text, chatInput.chat.maxLen) // qmllint disable type
        if (text === "")
            return
        chatInput.sentIn = chatInput.chat.channel
        chatInput.chat.submit(text, chatInput.reply ? chatInput.reply.id : 0)
    }
    function askTheVoice() {
        if (!messageField.text.toLowerCase().startsWith("/voix"))
            messageField.text = "/voix "
    }
    // A row's "↪ Répondre": the member writes the answer at once.
    function answer(message) {
        chatInput.reply = message
        messageField.forceActiveFocus()
    }
    function setReplyIn(channel, message) {
        if (channel === chatInput.replyChannel) {
            chatInput.reply = message
            return
        }
        const kept = Object.assign({}, chatInput.replies)
        if (message)
            kept[channel] = message
        else
            delete kept[channel]
        chatInput.replies = kept
    }
    // The shown channel's reply comes out of `replies`, the one left goes in.
    function showChannel(channel) {
        const kept = Object.assign({}, chatInput.replies)
        if (chatInput.reply)
            kept[chatInput.replyChannel] = chatInput.reply
        chatInput.reply = kept[channel] || null
        delete kept[channel]
        chatInput.replies = kept
        chatInput.replyChannel = channel
    }
    // Of an edit past the limit, only what fits is taken; the cursor stays after it.
    function fit() {
        const fitted = chatInput.chat.fitted(chatInput.fitting, messageField.text, chatInput.chat.maxLen) // qmllint disable type
        if (fitted !== messageField.text) {
            const after = messageField.text.length - messageField.cursorPosition
            messageField.text = fitted
            messageField.cursorPosition = Math.max(0, fitted.length - after)
        }
        chatInput.fitting = messageField.text
    }

    spacing: 0
    Component.onCompleted: chatInput.replyChannel = chatInput.chat.channel

    Connections {
        target: chatInput.chat
        function onSendDone(ok) {
            if (ok) {
                messageField.text = ""
                chatInput.setReplyIn(chatInput.sentIn, null)
            }
        }
        function onChannelChanged() {
            chatInput.showChannel(chatInput.chat.channel)
        }
        function onBootChanged() {
            chatInput.fit()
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
            Accessible.description: chatInput.nearLimit ? chatInput.remainingText : ""
            onAccepted: chatInput.send()
            onTextChanged: chatInput.fit()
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

    Label {
        objectName: "remaining"
        visible: chatInput.nearLimit
        Layout.alignment: Qt.AlignRight
        Layout.rightMargin: Theme.gap
        Layout.bottomMargin: Theme.small
        text: chatInput.remainingText
        font.pixelSize: Theme.captionSize
        color: chatInput.remaining > 0 ? Theme.secondary : Theme.chatStatus
    }
}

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
    // The text sent last, kept for Up once the service took it.
    property string sentText
    // How far back Up went among the messages sent in this channel (0: the field is the member's).
    property int recalling: 0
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
        chatInput.sentText = text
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
    // Up and Down in the field walk through the messages sent in this channel, from an empty field.
    function recall(step) {
        const back = chatInput.recalling + step
        if (back < 0 || (back > 0 && chatInput.chat.drafts.recalled(chatInput.chat.channel, back) === ""))
            return
        chatInput.recalling = back
        messageField.text = back > 0 ? chatInput.chat.drafts.recalled(chatInput.chat.channel, back) : ""
        messageField.cursorPosition = messageField.text.length
    }
    function recalls(key) {
        return key === Qt.Key_Up ? (messageField.text === "" || chatInput.recalling > 0)
                                   && chatInput.chat.drafts.sentCount(chatInput.chat.channel) > chatInput.recalling
             : key === Qt.Key_Down && chatInput.recalling > 0
    }
    // The shown channel's reply and draft come out of `replies` and the drafts, the ones left go in.
    function showChannel(channel) {
        chatInput.chat.drafts.keep(chatInput.replyChannel, chatInput.recalling > 0 ? "" : messageField.text)
        chatInput.recalling = 0
        messageField.text = chatInput.chat.drafts.draft(channel)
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
            if (!ok)
                return
            chatInput.chat.drafts.sent(chatInput.sentIn, chatInput.sentText)
            // Sent from another tab: that tab's draft was the message.
            if (chatInput.sentIn === chatInput.chat.channel) {
                messageField.text = ""
                chatInput.recalling = 0
            } else {
                chatInput.chat.drafts.keep(chatInput.sentIn, "")
            }
            chatInput.setReplyIn(chatInput.sentIn, null)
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
            onTextEdited: chatInput.recalling = 0
            // Up and Down recall sent messages before the player's volume keys take them.
            Keys.onShortcutOverride: event => event.accepted = chatInput.recalls(event.key)
            Keys.onUpPressed: event => {
                event.accepted = chatInput.recalls(Qt.Key_Up)
                if (event.accepted)
                    chatInput.recall(1)
            }
            Keys.onDownPressed: event => {
                event.accepted = chatInput.recalls(Qt.Key_Down)
                if (event.accepted)
                    chatInput.recall(-1)
            }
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

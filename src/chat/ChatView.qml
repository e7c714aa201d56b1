// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Chat
import "ChatRows.js" as ChatRows

// The chat column beside the stream: channel tabs and online count, the poll and the game, the
// messages, the status line, the message being answered, quick commands and the input field.
Item {
    id: view

    // The programme's chat room ("" means the public room) and its tab's label.
    property string room
    property string roomLabel
    // The message being answered: {id, pseudo}, or null.
    property var reply: null
    readonly property alias model: m
    readonly property alias input: field

    // The send rule: trimmed and cut by the model, cleared only once the service took it.
    function send() {
        const text = m.sendable(field.text, m.maxLen)
        if (text !== "")
            m.submit(text, view.reply ? view.reply.id : 0)
    }
    function askTheVoice() {
        if (!field.text.toLowerCase().startsWith("/voix"))
            field.text = "/voix "
    }
    function authorColor(author) {
        switch (author) {
        case "staff": return Theme.authorStaff
        case "mod": return Theme.authorMod
        case "anim": return Theme.authorAnim
        case "vip": return Theme.authorVip
        case "vipplus": return Theme.authorVipPlus
        case "donor": return Theme.authorDonor
        }
        return Theme.secondary
    }
    // Only web addresses leave for the browser.
    function openLink(link) {
        if (/^https?:\/\//i.test(link))
            Qt.openUrlExternally(link)
    }

    ChatModel {
        id: m
        onSendDone: ok => {
            if (ok) {
                field.text = ""
                view.reply = null
            }
        }
    }
    Component.onCompleted: m.setRoom(view.room)
    Component.onDestruction: m.stop()
    onRoomChanged: m.setRoom(view.room)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "tabs"
            Layout.margins: Theme.gap
            Repeater {
                model: [
                    {key: view.room === "" ? "pub" : view.room, label: view.roomLabel, shown: true},
                    {key: "vip", label: "👑 VIP", shown: m.vipTab},
                    {key: "vipplus", label: "💎 VIP+", shown: m.vipPlusTab},
                ]
                Button {
                    required property var modelData
                    visible: modelData.shown
                    text: modelData.label
                    palette.button: m.channel === modelData.key ? Theme.chosen : Theme.tab
                    onClicked: m.go(modelData.key)
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "online"
                text: m.online
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
        }

        Rectangle {
            objectName: "pollBar"
            visible: m.pollQuestion !== ""
            Layout.fillWidth: true
            Layout.leftMargin: Theme.gap
            Layout.rightMargin: Theme.gap
            implicitHeight: pollColumn.implicitHeight + 2 * Theme.gap
            radius: 10
            color: Theme.card
            ColumnLayout {
                id: pollColumn
                anchors.fill: parent
                anchors.margins: Theme.gap
                spacing: Theme.small
                Label {
                    Layout.fillWidth: true
                    text: m.pollQuestion
                    font.bold: true
                    font.pixelSize: Theme.captionSize
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: m.pollOptions
                    Button {
                        required property string modelData
                        required property int index
                        text: modelData
                        enabled: !m.pollClosed
                        onClicked: m.votePoll(index)
                    }
                }
            }
        }

        Rectangle {
            objectName: "gameBar"
            visible: m.gameTitle !== ""
            Layout.fillWidth: true
            Layout.leftMargin: Theme.gap
            Layout.rightMargin: Theme.gap
            implicitHeight: gameColumn.implicitHeight + 2 * Theme.gap
            radius: 10
            color: Theme.gameCard
            ColumnLayout {
                id: gameColumn
                anchors.fill: parent
                anchors.margins: Theme.gap
                spacing: 5
                Label {
                    Layout.fillWidth: true
                    text: m.gameTitle
                    font.bold: true
                    font.pixelSize: Theme.captionSize
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: m.gameChoices
                    Button {
                        required property string key
                        required property string label
                        text: label
                        enabled: !m.answered
                        onClicked: m.answerQuiz(key)
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "messages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 7
            leftMargin: Theme.margin
            rightMargin: Theme.margin
            topMargin: Theme.margin
            bottomMargin: Theme.margin
            model: m.msgs
            boundsBehavior: Flickable.StopAtBounds
            // A row that scrolls out is kept for the next message rather than built again.
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}
            delegate: Loader {
                required property var model
                required property bool system
                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                sourceComponent: system ? systemRow : ordinaryRow
            }
            // The newest message stays in sight; nothing else moves the list.
            Connections {
                target: m.msgs
                function onLastIdChanged() {
                    if (list.count > 0)
                        Qt.callLater(list.positionViewAtEnd)
                }
            }
        }

        Label {
            objectName: "status"
            visible: m.status !== ""
            Layout.fillWidth: true
            padding: Theme.small
            text: m.status
            font.pixelSize: Theme.captionSize
            color: Theme.chatStatus
            wrapMode: Text.Wrap
        }

        RowLayout {
            objectName: "replyBar"
            visible: view.reply !== null
            Layout.leftMargin: Theme.margin
            Layout.rightMargin: Theme.margin
            Label {
                text: "↪ Réponse à " + (view.reply ? view.reply.pseudo : "")
                font.pixelSize: Theme.captionSize
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                text: "✕"
                flat: true
                onClicked: view.reply = null
            }
        }

        RowLayout {
            Layout.leftMargin: Theme.gap
            Layout.rightMargin: Theme.gap
            spacing: 6
            Button {
                text: "❓ La Voix"
                onClicked: view.askTheVoice()
            }
            Button {
                text: "⚡ Hype"
                onClicked: m.runCommand("/hype")
            }
            Button {
                id: emojiButton
                text: "😀"
                Layout.preferredWidth: 56
                onClicked: emojiMenu.popup(emojiButton, 0, emojiButton.height)
                Menu {
                    id: emojiMenu
                    Repeater {
                        model: m.emojis
                        MenuItem {
                            required property string modelData
                            text: modelData
                            onTriggered: field.text += modelData
                        }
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
                id: field
                objectName: "field"
                Layout.fillWidth: true
                placeholderText: "Écris un message…"
                onAccepted: view.send()
            }
            Button {
                text: "➤"
                onClicked: view.send()
            }
        }
    }

    // One menu for every ordinary row, aimed at the row that opened it.
    Menu {
        id: rowMenu
        property var target: ({id: 0, pseudo: ""})
        MenuItem {
            text: "↪ Répondre"
            onTriggered: view.reply = rowMenu.target
        }
        Menu {
            title: "😀 Réagir"
            Repeater {
                model: m.emojis.slice(0, 12)
                MenuItem {
                    required property string modelData
                    text: modelData
                    onTriggered: m.reactTo(rowMenu.target.id, modelData)
                }
            }
        }
        MenuItem {
            text: "⚠️ Signaler"
            onTriggered: m.reportMessage(rowMenu.target.id)
        }
    }

    Component {
        id: systemRow
        Rectangle {
            readonly property var row: ChatRows.rowOf(parent)
            implicitHeight: systemColumn.implicitHeight + 2 * Theme.gap
            radius: 9
            color: Theme.card
            ColumnLayout {
                id: systemColumn
                anchors.fill: parent
                anchors.margins: Theme.gap
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    text: row.markdown
                    textFormat: Text.MarkdownText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    linkColor: Theme.accent
                    font.pixelSize: Theme.captionSize
                    onLinkActivated: link => view.openLink(link)
                }
                Button {
                    visible: row.drawCode !== ""
                    text: "🎁 Participer en 1 clic"
                    onClicked: m.enterDrawWith(row.drawCode)
                }
            }
        }
    }

    // Positioned by hand rather than by layouts: each row is laid out once, at its final width
    // (every layout pass of a text measures its emoji again).
    Component {
        id: ordinaryRow
        Item {
            id: ordinary
            readonly property var row: ChatRows.rowOf(parent)
            width: parent ? parent.width : 0
            height: Math.max(portrait.height, column.height)
            Avatar {
                id: portrait
                url: ordinary.row.avatar
                name: ordinary.row.pseudo
                size: 28
            }
            Column {
                id: column
                x: portrait.width + Theme.gap
                width: ordinary.width - x
                spacing: 1
                Text {
                    visible: ordinary.row.quote !== ""
                    width: column.width
                    text: ordinary.row.quote
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.smallCaptionSize
                    color: Theme.secondary
                }
                Row {
                    spacing: 6
                    Text {
                        id: author
                        text: ordinary.row.pseudo
                        textFormat: Text.PlainText
                        font.bold: true
                        font.pixelSize: Theme.captionSize
                        color: view.authorColor(ordinary.row.author)
                    }
                    Text {
                        anchors.baseline: author.baseline
                        text: ordinary.row.time
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallCaptionSize
                        color: Theme.secondary
                    }
                }
                // The message shows as plain text; the pointer over the row, or a selection being
                // copied, puts a selectable copy over it (an editable text costs twice as much to lay out).
                Text {
                    id: body
                    objectName: "body"
                    width: column.width
                    text: ordinary.row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: selectable.active ? "transparent" : Theme.text
                    font.pixelSize: Theme.bodySize
                    Loader {
                        id: selectable
                        active: hover.hovered || (item !== null && item.activeFocus)
                        sourceComponent: TextEdit {
                            width: body.width
                            text: body.text
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            selectionColor: Theme.selection
                            font: body.font
                        }
                    }
                }
                Flow {
                    width: column.width
                    visible: ordinary.row.reactions.length > 0
                    spacing: Theme.small
                    Repeater {
                        model: ordinary.row.reactions
                        Button {
                            required property var modelData
                            text: modelData.emoji + " " + modelData.count
                            font.pixelSize: Theme.captionSize
                            padding: 2
                            onClicked: m.reactTo(ordinary.row.msgId, modelData.emoji)
                        }
                    }
                }
            }
            HoverHandler {
                id: hover
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: {
                    rowMenu.target = {id: ordinary.row.msgId, pseudo: ordinary.row.pseudo}
                    rowMenu.popup()
                }
            }
        }
    }
}

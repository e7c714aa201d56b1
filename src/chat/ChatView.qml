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
    readonly property alias rowMenu: rowMenu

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

        // The messages, and over their foot the way back down while the member reads above.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "messages"

                // The list follows the newest message while the member is at the bottom; scrolled
                // up, nothing moves what they read, and `unread` counts what came meanwhile.
                property bool following: true
                property int unread: 0
                // True while the list itself moves to the end (not the member).
                property bool sticking: false
                // True while the keys move the list for the member.
                property bool keyed: false

                // Only the member's own moves (drag, flick, wheel, scroll bar, keys) decide whether
                // the list follows: a bar coming or going under it, or rows laid out again, move it
                // too, and would leave it stuck short of the newest message.
                function movedByMember() {
                    return moving || scrollBar.pressed || keyed
                }
                // Within a few pixels of the end (or past it, while it springs back).
                function atEnd() {
                    return contentY + height >= originY + contentHeight + bottomMargin - ChatRows.endSlack
                }
                // Never under the member's own drag or flick: one that has not moved the list yet
                // would be cancelled; where it stops decides whether the list follows.
                function stick() {
                    if (!following || count === 0 || moving)
                        return
                    sticking = true
                    positionViewAtEnd()
                    sticking = false
                }
                function follow() {
                    following = true
                    unread = 0
                    stick()
                }
                // A page up (-1) or down (+1), keeping a line of the page before in sight.
                function page(direction) {
                    const top = originY - topMargin
                    const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
                    const step = Math.max(height - 3 * Theme.margin, Theme.margin)
                    keyed = true
                    contentY = Math.max(top, Math.min(bottom, contentY + direction * step))
                    keyed = false
                    const shown = indexAt(width / 2, contentY + height / 2)
                    if (shown >= 0)
                        currentIndex = shown
                }
                // The lowest row in sight (a short list leaves room below its last row).
                function lastInSight() {
                    for (let y = contentY + height - bottomMargin - 1; y > contentY; y -= spacing) {
                        const row = indexAt(width / 2, y)
                        if (row >= 0)
                            return row
                    }
                    return count - 1
                }
                function openMenuOfCurrent() {
                    if (currentItem && currentItem.item && !currentItem.system)
                        currentItem.item.openMenu(false)
                }

                anchors.fill: parent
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
                // No row is current until the keyboard picks one: it would pull the list to it.
                currentIndex: -1
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: "Messages du chat"
                ScrollBar.vertical: ScrollBar {
                    id: scrollBar
                }

                // The row's roles, copied: a removed row's delegate keeps them while it goes, and
                // reads nothing from a message that is gone.
                delegate: Loader {
                    required property real msgId
                    required property bool system
                    required property string announcement
                    required property string readAloud
                    required property string pseudo
                    required property string avatar
                    required property string text
                    required property string time
                    required property string author
                    required property string quote
                    required property string drawCode
                    required property var reactions
                    width: list.width - list.leftMargin - list.rightMargin
                    sourceComponent: system ? systemRow : ordinaryRow
                    // The row the keyboard is on, ringed while the list has the keyboard.
                    Rectangle {
                        z: 1
                        anchors.fill: parent
                        anchors.margins: -Theme.tight
                        visible: parent.ListView.isCurrentItem && list.activeFocus
                        color: Theme.clear
                        border.color: Theme.accent
                        border.width: Theme.focusRing
                        radius: Theme.smallRadius
                    }
                }

                // A list not laid out yet has no end.
                onContentYChanged: {
                    if (sticking || height <= 0 || count === 0 || !movedByMember())
                        return
                    following = atEnd()
                    if (following)
                        unread = 0
                }
                onMovementEnded: Qt.callLater(stick)
                onContentHeightChanged: Qt.callLater(stick)
                onHeightChanged: Qt.callLater(stick)
                // The newest message stays in sight while following.
                Connections {
                    target: m.msgs
                    function onLastIdChanged() {
                        Qt.callLater(list.stick)
                    }
                    function onRowsInserted(parent, first, last) {
                        if (!list.following)
                            list.unread += last - first + 1
                    }
                }
                Connections {
                    target: m
                    function onChannelChanged() {
                        list.follow()
                    }
                }
                // The keyboard starts on the newest row in sight.
                onActiveFocusChanged: {
                    if (activeFocus && currentIndex < 0 && count > 0)
                        currentIndex = lastInSight()
                }
                Keys.onPressed: event => {
                    switch (event.key) {
                    case Qt.Key_PageUp:
                        list.page(-1)
                        break
                    case Qt.Key_PageDown:
                        list.page(1)
                        break
                    case Qt.Key_Home:
                        list.keyed = true
                        list.positionViewAtBeginning()
                        list.currentIndex = 0
                        list.keyed = false
                        break
                    case Qt.Key_End:
                        list.follow()
                        list.currentIndex = list.count - 1
                        break
                    case Qt.Key_Return:
                    case Qt.Key_Enter:
                        if (!list.currentItem || !list.currentItem.item || list.currentItem.system)
                            return
                        list.currentItem.item.select()
                        break
                    case Qt.Key_Menu:
                        list.openMenuOfCurrent()
                        break
                    case Qt.Key_F10:
                        if (!(event.modifiers & Qt.ShiftModifier))
                            return
                        list.openMenuOfCurrent()
                        break
                    default:
                        return
                    }
                    event.accepted = true
                }
            }

            Button {
                objectName: "newMessages"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: Theme.gap
                visible: !list.following && list.unread > 0
                text: list.unread === 1 ? "↓ 1 nouveau message" : "↓ " + list.unread + " nouveaux messages"
                font.pixelSize: Theme.captionSize
                palette.button: Theme.chosen
                onClicked: list.follow()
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
                // Items put in by hand: a Repeater's items, moved into the menu, are stacked wrongly.
                Menu {
                    id: emojiMenu
                    Instantiator {
                        model: m.emojis
                        delegate: MenuItem {
                            required property string modelData
                            text: modelData
                            onTriggered: field.text += modelData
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
                id: field
                objectName: "field"
                Layout.fillWidth: true
                placeholderText: "Écris un message…"
                Accessible.name: placeholderText
                onAccepted: view.send()
            }
            BusyIndicator {
                visible: m.sending
                running: visible
                implicitWidth: Theme.smallSpinner
                implicitHeight: Theme.smallSpinner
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
        objectName: "rowMenu"
        property var target: ({id: 0, pseudo: ""})
        MenuItem {
            text: "↪ Répondre"
            onTriggered: view.reply = rowMenu.target
        }
        Menu {
            id: reactMenu
            title: "😀 Réagir"
            Instantiator {
                model: m.emojis.slice(0, 12)
                delegate: MenuItem {
                    required property string modelData
                    text: modelData
                    onTriggered: m.reactTo(rowMenu.target.id, modelData)
                }
                onObjectAdded: (index, item) => reactMenu.insertItem(index, item)
                onObjectRemoved: (index, item) => reactMenu.removeItem(item)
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
            Accessible.role: Accessible.ListItem
            Accessible.name: row.readAloud
            ColumnLayout {
                id: systemColumn
                anchors.fill: parent
                anchors.margins: Theme.gap
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    // The links' colour goes with the text: rich text has no other way to take it.
                    text: ChatRows.linkStyle(Theme.accent) + row.announcement
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.captionSize
                    onLinkActivated: link => view.openLink(link)
                    Accessible.ignored: true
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
            // The selectable copy of the text holds the keyboard or a selection waiting to be copied.
            property bool selecting: false

            // The text, selectable, takes the keyboard with all of it selected (Escape gives it back).
            function select() {
                ordinary.selecting = true
                selectable.item.forceActiveFocus()
                selectable.item.selectAll()
            }
            function openMenu(atPointer) {
                rowMenu.target = {id: ordinary.row.msgId, pseudo: ordinary.row.pseudo}
                if (atPointer)
                    rowMenu.popup()
                else
                    rowMenu.popup(ordinary, column.x, Math.min(column.height, ordinary.height))
            }

            width: parent ? parent.width : 0
            height: Math.max(portrait.height, column.height)
            // A reused row shows another message: nothing of the last one stays selected.
            onRowChanged: ordinary.selecting = false

            Accessible.role: Accessible.ListItem
            Accessible.name: ChatRows.readAloud(ordinary.row)
            Accessible.description: ordinary.row.quote
            Accessible.onPressAction: ordinary.openMenu(false)

            Avatar {
                id: portrait
                url: ordinary.row.avatar
                name: ordinary.row.pseudo
                size: 28
                Accessible.ignored: true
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
                    Accessible.ignored: true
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
                        Accessible.ignored: true
                    }
                    Text {
                        anchors.baseline: author.baseline
                        text: ordinary.row.time
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallCaptionSize
                        color: Theme.secondary
                        Accessible.ignored: true
                    }
                }
                // The message shows as plain text; the pointer over the row, or the keyboard in it,
                // puts a selectable copy over it (an editable text costs twice as much to lay out).
                Text {
                    id: body
                    objectName: "body"
                    width: column.width
                    text: ordinary.row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: selectable.active ? Theme.clear : Theme.text
                    font.pixelSize: Theme.bodySize
                    Accessible.ignored: true
                    Loader {
                        id: selectable
                        active: hover.hovered || ordinary.selecting
                        sourceComponent: TextEdit {
                            width: body.width
                            text: body.text
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            selectByKeyboard: true
                            persistentSelection: true
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            selectionColor: Theme.selection
                            font: body.font
                            Accessible.name: body.text
                            // Kept while it has the keyboard, so that a selection can be copied.
                            onActiveFocusChanged: ordinary.selecting = activeFocus
                            Keys.onEscapePressed: {
                                focus = false
                                list.forceActiveFocus()
                            }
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
                            text: modelData.label + " " + modelData.count
                            font.pixelSize: Theme.captionSize
                            padding: 2
                            Accessible.name: "Réagir " + modelData.label + " (" + modelData.count + ")"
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
                onTapped: ordinary.openMenu(true)
            }
        }
    }
}

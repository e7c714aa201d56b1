// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Chat
import "ChatRows.js" as ChatRows

// One row of the messages: a service announcement, or a member's message with its reactions and
// the menu it opens. The row's roles are copied: a removed row's delegate keeps them while it
// goes, and reads nothing from a message that is gone.
Loader {
    id: chatRow

    required property ChatModel chat
    // The list the row is in, and the one menu its ordinary rows share.
    required property ListView list
    required property RowMenu menu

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
    required property string mark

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

    width: list.width - list.leftMargin - list.rightMargin
    sourceComponent: system ? systemRow : ordinaryRow
    // The row the keyboard is on, ringed while the list has the keyboard.
    Rectangle {
        z: 1
        anchors.fill: parent
        anchors.margins: -Theme.tight
        visible: chatRow.ListView.isCurrentItem && chatRow.list.activeFocus
        color: Theme.clear
        border.color: Theme.accent
        border.width: Theme.focusRing
        radius: Theme.smallRadius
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
                    onLinkActivated: link => chatRow.openLink(link)
                    Accessible.ignored: true
                }
                Button {
                    visible: row.drawCode !== ""
                    text: "🎁 Participer en 1 clic"
                    onClicked: chatRow.chat.enterDrawWith(row.drawCode)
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
                selectable.item.forceActiveFocus() // qmllint disable type
                selectable.item.selectAll()
            }
            function openMenu(atPointer) {
                chatRow.menu.target = {id: ordinary.row.msgId, pseudo: ordinary.row.pseudo, author: ordinary.row.author}
                if (atPointer)
                    chatRow.menu.popup()
                else
                    chatRow.menu.popup(ordinary, column.x, Math.min(column.height, ordinary.height))
            }

            width: parent ? parent.width : 0
            height: Math.max(portrait.height, column.height)
            // A reused row shows another message: nothing of the last one stays selected.
            onRowChanged: ordinary.selecting = false

            Accessible.role: Accessible.ListItem
            Accessible.name: ChatRows.readAloud(ordinary.row)
            Accessible.description: ordinary.row.quote
            Accessible.onPressAction: ordinary.openMenu(false)

            // Beside a message that names the member or holds a word they watch, in the margin.
            Rectangle {
                objectName: "markBar"
                visible: ordinary.row.mark !== ""
                x: -Theme.gap + Theme.hairline
                width: Theme.markBar
                height: ordinary.height
                radius: width / 2
                color: ordinary.row.mark === "mention" ? Theme.mention : Theme.watchedWord
            }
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
                        color: chatRow.authorColor(ordinary.row.author)
                        Accessible.ignored: true
                        // The row's menu offers the same to the keyboard and a screen reader.
                        TapHandler {
                            onTapped: chatRow.menu.saidAsked(ordinary.row.pseudo)
                        }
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
                                chatRow.list.forceActiveFocus()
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
                            onClicked: chatRow.chat.reactTo(ordinary.row.msgId, modelData.emoji)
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

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Velmora.Ui
import Velmora.Chat
import "ChatRows.js" as ChatRows

// The messages, and over their foot the way back down while the member reads above. The list
// follows the newest message while the member is at the bottom; scrolled up, nothing moves what
// they read (the cap spares the rows from the first in sight on), and a button counts what came
// meanwhile. The keyboard moves it by pages and opens a row's text or menu.
Item {
    id: messageList

    required property ChatModel chat
    readonly property alias rowMenu: rowMenu
    // The list shows the newest messages.
    readonly property alias following: messages.following

    // Shows this row, the list held still there (found by the search): the keyboard's row.
    function showRow(row) {
        messages.following = false
        messages.positionViewAtIndex(row, ListView.Center)
        messages.currentIndex = row
        messages.holdWhatIsRead()
    }

    // A pseudo clicked, or a row's "💬 Messages de …": what that member said.
    signal saidAsked(string pseudo)
    // A row's "↪ Répondre": the message, {id, pseudo}, that the member answers.
    signal replyAsked(var message)

    ListView {
        id: messages
        objectName: "messages"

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
        // The highest row in sight.
        function firstInSight() {
            for (let y = contentY; y < contentY + height; y += spacing) {
                const row = indexAt(width / 2, y)
                if (row >= 0)
                    return row
            }
            return -1
        }
        // Scrolled up, what the member reads is spared by the cap.
        function holdWhatIsRead() {
            const row = following ? null : itemAtIndex(firstInSight())
            messageList.chat.msgs.readFrom = row ? row.msgId : 0 // qmllint disable type
        }
        function openMenuOfCurrent() {
            if (currentItem && currentItem.item && !currentItem.system) // qmllint disable type
                currentItem.item.openMenu(false)
        }

        anchors.fill: parent
        clip: true
        spacing: 7
        leftMargin: Theme.margin
        rightMargin: Theme.margin
        topMargin: Theme.margin
        bottomMargin: Theme.margin
        model: messageList.chat.msgs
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

        delegate: ChatRow {
            chat: messageList.chat
            list: messages
            menu: rowMenu
        }

        // A list not laid out yet has no end.
        onContentYChanged: {
            if (sticking || height <= 0 || count === 0 || !movedByMember())
                return
            following = atEnd()
            if (following)
                unread = 0
            holdWhatIsRead()
        }
        onFollowingChanged: holdWhatIsRead()
        onMovementEnded: Qt.callLater(stick) // qmllint disable type
        onContentHeightChanged: Qt.callLater(stick) // qmllint disable type
        onHeightChanged: Qt.callLater(stick) // qmllint disable type
        // The newest message stays in sight while following.
        Connections {
            target: messageList.chat.msgs
            function onLastIdChanged() {
                Qt.callLater(messages.stick) // qmllint disable type
            }
            function onRowsInserted(parent, first, last) {
                if (!messages.following)
                    messages.unread += last - first + 1
            }
        }
        Connections {
            target: messageList.chat
            function onChannelChanged() {
                messages.follow()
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
                messages.page(-1)
                break
            case Qt.Key_PageDown:
                messages.page(1)
                break
            case Qt.Key_Home:
                messages.keyed = true
                messages.positionViewAtBeginning()
                messages.currentIndex = 0
                messages.keyed = false
                break
            case Qt.Key_End:
                messages.follow()
                messages.currentIndex = messages.count - 1
                break
            case Qt.Key_Return:
            case Qt.Key_Enter:
                if (!messages.currentItem || !messages.currentItem.item || messages.currentItem.system)
                    return
                messages.currentItem.item.select()
                break
            case Qt.Key_Menu:
                messages.openMenuOfCurrent()
                break
            case Qt.Key_F10:
                if (!(event.modifiers & Qt.ShiftModifier))
                    return
                messages.openMenuOfCurrent()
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
        visible: !messages.following && messages.unread > 0
        text: messages.unread === 1 ? "↓ 1 nouveau message" : "↓ " + messages.unread + " nouveaux messages"
        font.pixelSize: Theme.captionSize
        palette.button: Theme.chosen
        onClicked: messages.follow()
    }

    RowMenu {
        id: rowMenu
        chat: messageList.chat
        onReplyAsked: target => messageList.replyAsked(target)
        onSaidAsked: pseudo => messageList.saidAsked(pseudo)
    }
}

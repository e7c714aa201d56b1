// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

// A message's row: what it shows, its text selected, its menu, reactions and answers, by mouse,
// keyboard and screen reader.
ChatWindow {
    id: window

    ChatViewCase {
        name: "ChatRows"

        function test_rows() {
            open({clear: true, say: [
                {pseudo: "Lou", message: "sans réponse", reply_to: 0},
                {pseudo: "Max", message: "avec", reply_to: 4, reply_pseudo: "Lou", reply_excerpt: "extrait",
                 role: "Mod", reactions: {"🔥": {}, "👏": {n: 2}}},
                {type: "system", message: "🎁 **Concours VIP** : code VIP-ABC123 !"},
                {type: "system", message: "Concours VIP : code vip-abc123"},
            ]})
            tryVerify(() => shown("👏 2") !== null)
            verify(shown("🔥 0") !== null)
            verify(shown("↪ Lou : extrait") !== null)
            compare(Shown.shown(view, "🎁 Participer en 1 clic") !== null, true)
            const list = findChild(view, "messages")
            tryVerify(() => list.atYEnd)
        }

        // Shown as plain text; the pointer over the row brings the same text, selectable, over it.
        function test_messageTextSelectable() {
            open({clear: true, say: [{pseudo: "Lou", message: "à copier"}]})
            tryVerify(() => shown("à copier") !== null)
            tryVerify(settled)
            const body = findChild(shown("à copier"), "body")
            compare(body.objectName, "body")
            const selectable = body.children[0]
            verify(!selectable.active)
            mouseMove(body, 2, body.height / 2)
            tryVerify(() => selectable.item !== null)
            compare(selectable.item.text, "à copier")
            verify(Qt.colorEqual(body.color, "transparent")) // one text drawn, not two
            mouseDrag(selectable.item, 1, selectable.item.height / 2, selectable.item.width - 2, 0)
            compare(selectable.item.selectedText, "à copier")
            mouseMove(view, view.width / 2, 5) // away: the selection still waits to be copied
            verify(selectable.item !== null)
        }

        // The keyboard selects a message's text too: Enter on a row selects all of it in a copy that
        // takes the keys; Escape gives them back to the list.
        function test_messageTextSelectableByKeyboard() {
            openWith(3)
            const list = messages()
            mouseMove(window, 1, 1) // not over a row: the pointer brings the selectable copy too
            list.forceActiveFocus()
            compare(list.currentIndex, 2)
            keyClick(Qt.Key_Up)
            compare(list.currentIndex, 1)
            keyClick(Qt.Key_Return)
            const body = findChild(list.currentItem, "body")
            const selectable = body.children[0]
            verify(selectable.item !== null)
            verify(selectable.item.activeFocus)
            compare(selectable.item.selectedText, list.currentItem.item.row.text)
            verify(selectable.item.selectedText.startsWith("message "))
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Right, Qt.ShiftModifier)
            compare(selectable.item.selectedText, "m")
            keyClick(Qt.Key_Escape)
            verify(list.activeFocus)
            verify(selectable.item === null)
        }

        // A screen reader reads each message (author, time, text) and presses its reactions.
        function test_accessible() {
            open({clear: true, say: {pseudo: "Lou", message: "à lire", time: "21:04", reactions: {"🔥": {n: 2}}}})
            tryVerify(() => shown("🔥 2") !== null)
            const row = messages().itemAtIndex(0).item
            compare(row.Accessible.role, Accessible.ListItem)
            compare(row.Accessible.name, "Lou, 21:04 : à lire")
            compare(shown("🔥 2").Accessible.name, "Réagir 🔥 (2)")
            row.Accessible.pressAction() // what a screen reader's action does: the row's menu
            tryVerify(() => view.rowMenu.opened)
            view.rowMenu.close()
        }

        // "😀 Réagir": the chip comes with the fetch that follows; a second reaction takes it back.
        function test_reactionShows() {
            open({clear: true, say: {pseudo: "Lou", message: "réagis"}})
            tryVerify(() => shown("réagis") !== null)
            tryVerify(settled)
            mouseClick(shown("réagis"), 2, 2, Qt.RightButton)
            const menu = view.rowMenu
            tryVerify(() => menu.opened)
            mouseClick(menu.itemAt(1)) // "😀 Réagir"
            const emojis = menu.menuAt(1)
            tryVerify(() => emojis.opened)
            compare(emojis.itemAt(3).text, "🔥")
            mouseClick(emojis.itemAt(3))
            tryVerify(() => shown("🔥 1") !== null, 5000)
            tryVerify(settled)
            mouseClick(shown("🔥 1"))
            tryVerify(() => shown("🔥 1") === null, 5000)
        }

        // "↪ Répondre" by keys alone: the menu key on a row, the item, then the answer typed and sent
        // with Enter, quoting that row.
        function test_replyByKeyboard() {
            openWith(3)
            const list = messages()
            list.forceActiveFocus()
            keyClick(Qt.Key_Up)
            const answered = list.currentItem.msgId
            keyClick(Qt.Key_Menu)
            tryVerify(() => view.rowMenu.opened)
            keyClick(Qt.Key_Down)
            compare(view.rowMenu.currentIndex, 0)
            keyClick(Qt.Key_Return)
            tryVerify(() => !view.rowMenu.visible)
            compare(findChild(view, "replyBar").visible, true)
            verify(view.input.activeFocus)
            for (const key of "merci")
                keyClick(key)
            keyClick(Qt.Key_Return)
            tryVerify(() => lastSent() !== null && lastSent().message === "merci")
            compare(lastSent().reply_to, answered)
            tryCompare(view.input, "text", "")
            compare(view.reply, null)
        }

        // The message answered belongs to its room: another tab shows no reply bar and sends none;
        // back in the room, the reply is there again.
        function test_replyStaysInItsRoom() {
            open({vip: true, clear: true, say: [{pseudo: "Lou", message: "à la maison"}]})
            tryVerify(() => shown("à la maison") !== null)
            tryVerify(settled)
            mouseClick(shown("à la maison"), 2, 2, Qt.RightButton)
            tryVerify(() => view.rowMenu.opened)
            mouseClick(view.rowMenu.itemAt(0))
            tryCompare(findChild(view, "replyBar"), "visible", true)
            const lou = view.reply
            tryVerify(() => shown("👑 VIP") !== null)
            mouseClick(shown("👑 VIP"))
            tryCompare(view.model, "channel", "vip")
            compare(view.reply, null)
            compare(findChild(view, "replyBar").visible, false)
            view.input.text = "au salon VIP"
            view.send()
            tryVerify(() => lastSent() !== null && lastSent().message === "au salon VIP")
            compare(lastSent().reply_to, 0)
            compare(lastSent().channel, "vip")
            tryCompare(view.input, "text", "")
            mouseClick(shown("🏠 La Maison"))
            tryCompare(view.model, "channel", "maison")
            compare(view.reply, lou)
            compare(findChild(view, "replyBar").visible, true)
        }
    }
}

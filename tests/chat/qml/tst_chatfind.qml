// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest

// Finding what was said: by words in the rows kept, and all that one member said.
ChatWindow {
    id: window

    ChatCallsCase {
        name: "ChatFind"

        // Ctrl+F: the rows kept, by pseudo or text, case and accents ignored; Return goes up the
        // matches, Shift+Return down; the list holds still on the match as messages come; Escape
        // closes.
        function test_findInChat() {
            const said = []
            for (let i = 1; i <= 40; ++i)
                said.push(i % 10 === 5 ? {pseudo: "Max", message: "Zoé " + i} : {pseudo: "Lou", message: "message " + i})
            open(said)
            tryVerify(() => messages().count === 40)
            tryVerify(settled)
            const bar = findChild(view, "findBar")
            const field = findChild(view, "findField")
            const count = findChild(view, "findCount")
            view.input.forceActiveFocus()
            keySequence(StandardKey.Find)
            tryVerify(() => bar.visible && field.activeFocus)
            for (const key of [Qt.Key_Z, Qt.Key_O, Qt.Key_E])
                keyClick(key)
            compare(count.text, "1 / 4")
            const current = () => messages().currentItem ? messages().currentItem.text : ""
            compare(current(), "Zoé 35")
            keyClick(Qt.Key_Return)
            compare(count.text, "2 / 4")
            compare(current(), "Zoé 25")
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            compare(current(), "Zoé 25")
            // By pseudo too.
            field.text = ""
            for (const key of [Qt.Key_M, Qt.Key_A, Qt.Key_X])
                keyClick(key)
            compare(count.text, "1 / 4")
            // Messages come: the list stays where it is.
            tryVerify(settled)
            const y = messages().contentY
            say([{pseudo: "Lou", message: "plus tard"}])
            tryVerify(settled)
            compare(messages().contentY, y)
            compare(current(), "Zoé 35")
            field.text = "personne"
            field.textEdited()
            compare(count.text, "Aucun message")
            keyClick(Qt.Key_Escape)
            compare(bar.visible, false)
            verify(view.input.activeFocus)
        }

        // A click on a pseudo, or "💬 Messages de …" in a row's menu, lists what that member said
        // in the rows kept, announcements and the others' mentions of them aside.
        function test_saidByPseudo() {
            open([{pseudo: "Lou", message: "premier", time: "21:01"}, {pseudo: "Max", message: "Lou ?", time: "21:02"},
                  {pseudo: "Lou", message: "second", time: "21:03"}])
            tryVerify(() => messages().count === 3)
            tryVerify(settled)
            const panel = findChild(view, "saidPanel")
            mouseClick(shown("Lou"))
            tryVerify(() => panel.opened)
            compare(findChild(panel.contentItem, "saidTitle").text, "Messages de Lou (2)")
            compare(panel.lines, ["21:01 : premier", "21:03 : second"])
            keyClick(Qt.Key_Escape)
            tryVerify(() => !panel.visible)
            mouseClick(shown("Lou ?"), 2, 2, Qt.RightButton)
            tryVerify(() => view.rowMenu.opened)
            let item = null
            for (let i = 0; i < view.rowMenu.count; ++i) {
                if (view.rowMenu.itemAt(i).text === "💬 Messages de Max")
                    item = view.rowMenu.itemAt(i)
            }
            verify(item !== null)
            tryVerify(() => item.y > 0 && item.y + item.height <= view.rowMenu.height)
            mouseClick(item)
            tryVerify(() => panel.opened)
            compare(panel.lines, ["21:02 : Lou ?"])
            panel.close()
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Chat
import Velmora.Ui
import "../../support/qml/Shown.js" as Shown

// The panel's side of mentions, watched words and the ignore list.
ChatWindow {
    id: window

    ChatCallsCase {
        name: "ChatCalls"

        function barOf(row) {
            return findChild(row.item, "markBar")
        }
        function pseudosShown() {
            const list = messages()
            const out = []
            for (let i = 0; i < list.count; ++i)
                out.push(list.itemAtIndex(i) ? list.itemAtIndex(i).pseudo : "?")
            return out
        }
        function tabs() {
            const row = findChild(view, "tabs")
            const out = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].visible && row.children[i].text !== undefined)
                    out.push(row.children[i])
            }
            return out
        }

        // A mention has its bar and says so to a screen reader; a watched word has a bar of its
        // own colour; any other row none.
        function test_marks() {
            open()
            ChatSettings.addWord("quiz")
            const plain = say([{pseudo: "Lou", message: "bonsoir", time: "21:04"}])
            const named = say([{pseudo: "Lou", message: "coucou @Démo", time: "21:05"}])
            const word = say([{pseudo: "Lou", message: "le Quiz !", time: "21:06"}])
            tryVerify(() => rowOf(word) !== null)
            compare(barOf(rowOf(plain)).visible, false)
            compare(barOf(rowOf(named)).visible, true)
            compare(barOf(rowOf(named)).color, Theme.mention)
            compare(rowOf(named).item.Accessible.name, "Lou, 21:05 : coucou @Démo, te mentionne")
            compare(rowOf(plain).item.Accessible.name, "Lou, 21:04 : bonsoir")
            compare(barOf(rowOf(word)).visible, true)
            compare(barOf(rowOf(word)).color, Theme.watchedWord)
            compare(rowOf(word).item.Accessible.name, "Lou, 21:06 : le Quiz !")
        }

        // Scrolled up, mentions are counted on the channel's tab; back down, the count goes.
        function test_mentionsCountedOnTheTab() {
            const said = []
            for (let i = 1; i <= 40; ++i)
                said.push({pseudo: "Lou", message: "message " + i})
            open(said)
            tryVerify(() => messages().count === 40)
            tryVerify(settled)
            for (let i = 0; i < 6; ++i)
                mouseWheel(messages(), messages().width / 2, messages().height / 2, 0, 120)
            tryVerify(() => !view.model.watching)
            say([{pseudo: "Max", message: "demo, tu as vu ?"}, {pseudo: "Max", message: "rien"}])
            say([{pseudo: "Jade", message: "DÉMO !"}])
            tryCompare(tabs()[0], "text", "🏠 La Maison  @2")
            compare(tabs()[0].Accessible.name, "Salon 🏠 La Maison, 2 mentions")
            mouseClick(findChild(view, "newMessages"))
            tryCompare(tabs()[0], "text", "🏠 La Maison")
            compare(tabs()[0].Accessible.name, "Salon 🏠 La Maison")
        }

        // "🙈 Ignorer Tom" from Tom's row hides his rows and the quotes of him; the member's own
        // rows and the moderators' offer no such item; "Ne plus ignorer" in the panel brings him back.
        function test_ignoreAndBack() {
            open()
            const tom = say([{pseudo: "Tom", message: "je parle fort"}])
            say([{pseudo: "Lou", message: "tais-toi", reply_to: tom, reply_pseudo: "Tom", reply_excerpt: "je parle fort"},
                 {pseudo: "demo", message: "moi"}, {pseudo: "Nora", role: "mod", message: "du calme"}])
            tryVerify(() => shown("du calme") !== null)
            tryVerify(settled)
            compare(shown("↪ Tom : je parle fort").visible, true)
            const ignoreItem = () => {
                for (let i = 0; i < view.rowMenu.count; ++i) {
                    const item = view.rowMenu.itemAt(i)
                    if (item && item.text && item.text.startsWith("🙈"))
                        return item
                }
                return null
            }
            for (const text of ["moi", "du calme"]) {
                mouseClick(shown(text), 2, 2, Qt.RightButton)
                tryVerify(() => view.rowMenu.opened)
                compare(ignoreItem().visible, false)
                view.rowMenu.close()
                tryVerify(() => !view.rowMenu.visible)
            }
            mouseClick(shown("je parle fort"), 2, 2, Qt.RightButton)
            tryVerify(() => view.rowMenu.opened)
            compare(ignoreItem().text, "🙈 Ignorer Tom")
            // The item added for this row is laid out in the menu.
            tryVerify(() => ignoreItem().y > 0 && ignoreItem().y + ignoreItem().height <= view.rowMenu.height)
            mouseClick(ignoreItem())
            tryCompare(ChatSettings, "ignored", ["Tom"])
            // Rows are looked for by the list's own, not by their texts: a row taken away waits
            // in the list's pool for the next message.
            tryVerify(() => rowOf(tom) === null)
            compare(pseudosShown(), ["Lou", "demo", "Nora"])
            compare(shown("↪ Tom : je parle fort"), null)
            // At any rate, never again.
            say([{pseudo: "Tom", message: "encore"}, {pseudo: "Lou", message: "après"}])
            tryCompare(messages(), "count", 4)
            // The newest row's delegate may be made a frame after the list counts it.
            tryVerify(() => pseudosShown().join() === "Lou,demo,Nora,Lou")
            // The panel lists him; "Ne plus ignorer" brings his rows back, in their place.
            mouseClick(findChild(view, "chatSettings"))
            const panel = findChild(view, "chatSettingsPanel")
            tryVerify(() => panel.opened)
            tryVerify(() => Shown.shown(panel.contentItem, "Ne plus ignorer") !== null)
            mouseClick(Shown.shown(panel.contentItem, "Ne plus ignorer"))
            tryCompare(messages(), "count", 6)
            tryVerify(() => rowOf(tom) !== null)
            compare(pseudosShown(), ["Tom", "Lou", "demo", "Nora", "Tom", "Lou"])
            compare(shown("↪ Tom : je parle fort").visible, true)
            panel.close()
        }

        // Words typed in the panel, by the keyboard: watched at once; the bell is per word.
        function test_panelWords() {
            open()
            mouseClick(findChild(view, "chatSettings"))
            const panel = findChild(view, "chatSettingsPanel")
            tryVerify(() => panel.opened)
            const field = findChild(panel.contentItem, "wordField")
            tryVerify(() => field.activeFocus)
            keyClick(Qt.Key_Q)
            keyClick(Qt.Key_U)
            keyClick(Qt.Key_I)
            keyClick(Qt.Key_Z)
            keyClick(Qt.Key_Return)
            compare(ChatSettings.words, [{word: "quiz", notify: false}])
            compare(field.text, "")
            field.text = "QUIZ"
            keyClick(Qt.Key_Return)
            compare(findChild(panel.contentItem, "refusal").text, "Déjà dans la liste.")
            tryVerify(() => Shown.shown(panel.contentItem, "🔔") !== null)
            mouseClick(Shown.shown(panel.contentItem, "🔔"))
            compare(ChatSettings.words, [{word: "quiz", notify: true}])
            panel.close()
            const word = say([{pseudo: "Lou", message: "quiz ce soir"}])
            tryVerify(() => rowOf(word) !== null)
            compare(barOf(rowOf(word)).color, Theme.watchedWord)
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Chat
import Velmora.Ui
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

// The panel's side of mentions, watched words and the ignore list.
Item {
    id: window
    width: 340
    height: 760
    Component.onCompleted: Theme.applyPalette(palette) // as the program's window does

    // As the player's volume key is: window-wide.
    property int ups: 0
    Shortcut {
        sequence: "Up"
        onActivated: window.ups++
    }

    Component {
        id: chatView
        ChatView {
            anchors.fill: parent
            room: "maison"
            roomLabel: "🏠 La Maison"
        }
    }

    TestCase {
        name: "ChatCalls"
        when: windowShown

        property var view: null

        function init() {
            failOnWarning(/TypeError/)
            failOnWarning(/[Bb]inding loop/)
        }
        function cleanup() {
            for (const pseudo of ChatSettings.ignored)
                ChatSettings.unignore(pseudo)
            for (const row of ChatSettings.words)
                ChatSettings.removeWord(row.word)
        }

        // A fresh panel on an empty chat, the member's pseudo known.
        function open(said) {
            verify(Service.steerChat(JSON.stringify({reset: true, clear: true, say: said || []})))
            view = createTemporaryObject(chatView, window)
            tryVerify(() => view.model.pseudo === "demo" && view.model.pollQuestion !== "", 5000)
        }
        function shown(text) {
            return Shown.shown(view, text)
        }
        function settled() {
            return Shown.settled(view, item => isPolishScheduled(item))
        }
        function messages() {
            return findChild(view, "messages")
        }
        // Posts these messages and waits for the panel to have the last (a command fetches after it).
        function say(said) {
            const before = view.model.msgs.lastId
            verify(Service.steerChat(JSON.stringify({say: said})))
            view.model.runCommand("/hype")
            tryVerify(() => view.model.msgs.lastId > before, 5000)
            return view.model.msgs.lastId
        }
        function rowOf(id) {
            const list = messages()
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (row && row.msgId === id)
                    return row
            }
            return null
        }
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

        function sendText(text) {
            view.input.text = text
            view.send()
            tryCompare(view.input, "text", "", 5000)
        }

        // What is typed in one tab stays with it; a quote too (the field's own rule).
        function test_draftsPerRoom() {
            verify(Service.steerChat(JSON.stringify({reset: true, clear: true, vip: true})))
            view = createTemporaryObject(chatView, window)
            tryVerify(() => view.model.vipTab && view.model.pollQuestion !== "", 5000)
            tryVerify(settled)
            view.input.text = "brouillon maison"
            mouseClick(Shown.shown(view, "👑 VIP"))
            tryCompare(view.model, "channel", "vip")
            compare(view.input.text, "")
            view.input.text = "au VIP"
            mouseClick(Shown.shown(view, "🏠 La Maison"))
            tryCompare(view.model, "channel", "maison")
            compare(view.input.text, "brouillon maison")
            mouseClick(Shown.shown(view, "👑 VIP"))
            tryCompare(view.model, "channel", "vip")
            compare(view.input.text, "au VIP")
        }

        // Up in an empty field recalls what was sent in this channel, newest first; Down goes back
        // to the empty field. Elsewhere, and in a field with text, Up stays the window's key.
        function test_upRecallsSent() {
            verify(Service.steerChat(JSON.stringify({reset: true, clear: true, vip: true})))
            view = createTemporaryObject(chatView, window)
            tryVerify(() => view.model.vipTab && view.model.pollQuestion !== "", 5000)
            sendText("un")
            sendText("deux")
            view.input.forceActiveFocus()
            const ups = window.ups
            keyClick(Qt.Key_Up)
            compare(view.input.text, "deux")
            keyClick(Qt.Key_Up)
            compare(view.input.text, "un")
            keyClick(Qt.Key_Up)
            compare(view.input.text, "un")
            keyClick(Qt.Key_Down)
            compare(view.input.text, "deux")
            keyClick(Qt.Key_Down)
            compare(view.input.text, "")
            compare(window.ups, ups + 1) // past the oldest: the window's
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Up)
            compare(view.input.text, "a")
            compare(window.ups, ups + 2)
            view.input.text = ""
            tryVerify(settled)
            mouseClick(Shown.shown(view, "👑 VIP"))
            tryCompare(view.model, "channel", "vip")
            view.input.forceActiveFocus()
            keyClick(Qt.Key_Up)
            compare(view.input.text, "")
            compare(window.ups, ups + 3)
        }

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

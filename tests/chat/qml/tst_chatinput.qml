// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

// What the member writes: what is sent of it, the room's limit, drafts per room and recall.
ChatWindow {
    id: window

    // As the player's volume key is: window-wide.
    property int ups: 0
    Shortcut {
        sequence: "Up"
        onActivated: window.ups++
    }

    ChatViewCase {
        name: "ChatInput"

        function test_send_data() {
            const x199 = "x".repeat(199)
            return [
                {tag: "trimmed", typed: " \t salut \t", sent: "salut", cleared: true},
                {tag: "cut at 200", typed: "y".repeat(250), sent: "y".repeat(200), cleared: true},
                {tag: "emoji at the cut", typed: x199 + "👍🏽z", sent: x199 + "👍🏽", cleared: true},
                {tag: "only spaces", typed: "   ", sent: null, cleared: false},
                {tag: "refused", typed: "/zz", sent: "/zz", cleared: false},
            ]
        }
        function test_send(data) {
            open({})
            const before = Service.bodies("/chat/api.php").length
            view.input.text = data.typed
            view.send()
            if (data.sent === null) {
                compare(Service.bodies("/chat/api.php").length, before)
                compare(view.input.text, data.typed)
                return
            }
            tryVerify(() => lastSent() !== null && lastSent().message === data.sent)
            if (data.cleared) {
                tryCompare(view.input, "text", "")
            } else {
                tryCompare(view.model, "status", "Message non envoyé : Commande inconnue.")
                compare(view.input.text, data.typed)
            }
        }

        function test_theVoice() {
            open({})
            view.askTheVoice()
            view.askTheVoice()
            compare(view.input.text, "/voix ")
            view.input.text = "/VOIX bonjour"
            view.askTheVoice()
            compare(view.input.text, "/VOIX bonjour")
        }

        // The field stops at the room's limit and, near it, says how many characters remain.
        function test_lengthLimit_data() {
            const x = n => "x".repeat(n)
            return [
                {tag: "far from it", start: x(100), typed: "ab", text: x(100) + "ab", left: ""},
                {tag: "near it", start: x(178), typed: "ab", text: x(178) + "ab", left: "20 caractères restants"},
                {tag: "one left", start: x(197), typed: "ab", text: x(197) + "ab", left: "1 caractère restant"},
                {tag: "typed past it", start: x(198), typed: "abc", text: x(198) + "ab", left: "0 caractère restant"},
                {tag: "typed in the middle at it", start: x(200), at: 10, typed: "ab", text: x(200),
                 left: "0 caractère restant"},
                {tag: "539 pasted", start: "", pasted: "Anticonstitutionnellement ".repeat(21),
                 text: "Anticonstitutionnellement ".repeat(7) + "Anticonstitutionne", left: "0 caractère restant"},
                {tag: "emoji pasted past it", start: x(198), pasted: "👍🏽👍🏽👍🏽", text: x(198) + "👍🏽👍🏽",
                 left: "0 caractère restant"},
            ]
        }
        function test_lengthLimit(data) {
            open({})
            const field = view.input
            field.text = data.start
            field.forceActiveFocus()
            field.cursorPosition = data.at === undefined ? field.text.length : data.at
            if (data.pasted)
                field.insert(field.cursorPosition, data.pasted)
            for (const key of data.typed || "")
                keyClick(key)
            compare(field.text, data.text)
            const remaining = findChild(view, "remaining")
            compare(remaining.visible ? remaining.text : "", data.left)
            compare(field.Accessible.description, data.left)
            if (data.at !== undefined)
                compare(field.cursorPosition, data.at)
            keyClick(Qt.Key_Return)
            tryVerify(() => lastSent() !== null && lastSent().message === data.text.trim())
            tryCompare(field, "text", "")
            verify(!remaining.visible)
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
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Chat
import Velmora.Ui
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

Item {
    id: window
    width: 340
    height: 760

    Component {
        id: chatView
        ChatView {
            anchors.fill: parent
            room: "maison"
            roomLabel: "🏠 La Maison"
        }
    }
    Component {
        id: avatar
        Avatar {}
    }

    TestCase {
        name: "ChatView"
        when: windowShown

        property var view: null

        // A row reading a message that is gone is a fault, not noise.
        function init() {
            failOnWarning(/TypeError/)
        }

        // A fresh panel on a chat steered from its demo state.
        function open(chat) {
            verify(Service.steerChat(JSON.stringify(Object.assign({reset: true}, chat))))
            view = createTemporaryObject(chatView, window)
            tryVerify(() => view.model.pollQuestion !== "" || view.model.status !== "", 5000)
        }
        function shown(text) {
            return Shown.shown(view, text)
        }
        function settled() {
            return Shown.settled(view, item => isPolishScheduled(item))
        }
        function buttonTexts(parentItem) {
            const texts = []
            for (let i = 0; i < parentItem.children.length; ++i) {
                const c = parentItem.children[i]
                if (c.visible && c.text !== undefined && c.checkable !== undefined)
                    texts.push(c.text)
            }
            return texts
        }
        function lastSent() {
            const bodies = Service.bodies("/chat/api.php").map(b => JSON.parse(b)).filter(b => b.action === "send")
            return bodies.length ? bodies[bodies.length - 1] : null
        }

        function test_tabs_data() {
            return [
                {tag: "member", chat: {}, tabs: ["🏠 La Maison"]},
                {tag: "VIP", chat: {vip: true}, tabs: ["🏠 La Maison", "👑 VIP"]},
                {tag: "VIP+", chat: {vipplus: true}, tabs: ["🏠 La Maison", "👑 VIP", "💎 VIP+"]},
            ]
        }
        function test_tabs(data) {
            open(data.chat)
            tryCompare(view.model, "vipTab", data.tabs.length > 1)
            compare(buttonTexts(findChild(view, "tabs")), data.tabs)
            verify(view.model.channel === "maison")
            if (data.tabs.length > 1) {
                tryVerify(settled)
                mouseClick(shown("👑 VIP"))
                tryCompare(view.model, "channel", "vip")
            }
        }

        function test_poll() {
            open({})
            const bar = findChild(view, "pollBar")
            compare(view.model.pollQuestion, "📊 Qui doit quitter la maison ?")
            compare(view.model.pollOptions, ["Léa", "Hugo", "Inès"]) // no results before voting
            tryVerify(settled)
            mouseClick(shown("Hugo"))
            tryCompare(view.model, "pollOptions", ["Léa  52 %", "✔ Hugo  34 %", "Inès  13 %"])
            verify(shown("✔ Hugo  34 %").enabled)
            verify(Service.steerChat(JSON.stringify({poll: "closed"})))
            view.model.runCommand("/hype") // an action that fetches after it
            tryVerify(() => view.model.pollClosed)
            verify(!shown("Léa  52 %").enabled)
        }

        function test_closedPollShowsResults() {
            open({poll: "closed"})
            compare(view.model.pollOptions, ["Léa  54 %", "Hugo  31 %", "Inès  13 %"])
            verify(!shown("Hugo  31 %").enabled)
        }

        function test_quiz() {
            open({})
            compare(view.model.gameTitle, "🎮 Qui a gagné l'épreuve des cuisines hier ?")
            compare(view.model.gameChoices.count, 3)
            tryVerify(settled)
            mouseClick(shown("B. Léa"))
            tryCompare(view.model, "status", "Bonne réponse !")
            verify(!shown("A. Hugo").enabled)
            verify(Service.steerChat(JSON.stringify({game: "word"})))
            tryCompare(view.model, "gameTitle", "🤫 Un mot secret est en jeu : trouve-le dans tes messages !", 15000)
            compare(view.model.gameChoices.count, 0)
        }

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
            const body = shown("à copier")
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

        function test_avatarClippedToACircle() {
            const a = createTemporaryObject(avatar, window, {url: "/avatars/red.png", name: "Lou", size: 40})
            tryVerify(() => findChild(a, "initial").parent.visible === false, 5000)
            waitForRendering(a)
            const image = grabImage(a)
            verify(Qt.colorEqual(image.pixel(20, 20), "red"))
            verify(!Qt.colorEqual(image.pixel(1, 1), "red")) // outside the disc: the portrait is not drawn
            verify(!Qt.colorEqual(image.pixel(38, 38), "red"))
            verify(Qt.colorEqual(image.pixel(20, 2), "red")) // inside it, near its edge
        }

        // A reused row's portrait changes to a picture already loaded elsewhere.
        function test_avatarFollowsItsAddress() {
            const seen = createTemporaryObject(avatar, window, {url: "/avatars/blue.png", name: "Max", size: 40})
            tryVerify(() => findChild(seen, "initial").parent.visible === false, 5000)
            const a = createTemporaryObject(avatar, window, {x: 50, url: "/avatars/red.png", name: "Lou", size: 40})
            tryVerify(() => findChild(a, "initial").parent.visible === false, 5000)
            tryVerify(() => Qt.colorEqual(grabImage(a).pixel(20, 20), "red"), 5000)
            a.url = "/avatars/blue.png"
            tryVerify(() => Qt.colorEqual(grabImage(a).pixel(20, 20), "blue"), 5000)
        }

        function test_avatarInitial() {
            const a = createTemporaryObject(avatar, window, {url: "", name: "zoé", size: 28})
            compare(findChild(a, "initial").text, "Z")
            const empty = createTemporaryObject(avatar, window, {url: "", name: "", size: 28})
            compare(findChild(empty, "initial").text, "")
        }
    }
}

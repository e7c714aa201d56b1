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
    Component.onCompleted: Theme.applyPalette(palette) // as the program's window does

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

        // A row reading a message that is gone, or a binding going round, is a fault, not noise.
        function init() {
            failOnWarning(/TypeError/)
            failOnWarning(/[Bb]inding loop/)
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
        function messages() {
            return findChild(view, "messages")
        }
        // Posts `n` messages to the room and waits for the panel to have them (a command fetches after it).
        function say(n, word) {
            const before = view.model.msgs.lastId
            const said = []
            for (let i = 0; i < n; ++i)
                said.push({pseudo: "Lou", message: (word || "message") + " " + (before + i + 1)})
            verify(Service.steerChat(JSON.stringify({say: said})))
            view.model.runCommand("/hype")
            tryCompare(view.model.msgs, "lastId", before + n, 5000)
        }
        // A panel whose list holds `rows` messages, and whose status line already shows (each `say`
        // runs a command whose answer shows there).
        function openWith(rows) {
            open({clear: true, say: {pseudo: "Lou", message: "message 1"}})
            view.model.runCommand("/hype")
            tryCompare(view.model, "status", "⚡ Hype envoyée, merci !")
            tryVerify(() => messages().count === 1)
            if (rows > 1)
                say(rows - 1)
            tryVerify(() => lastRowInSight())
        }
        // The delegate at this height of the list, or the next one below it.
        function rowAt(y) {
            const list = messages()
            for (let at = list.contentY + y; at < list.contentY + list.height; at += list.spacing) {
                const row = list.indexAt(list.width / 2, at)
                if (row >= 0)
                    return list.itemAtIndex(row)
            }
            return null
        }
        // The delegate showing this message, or null.
        function rowOf(id) {
            const list = messages()
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (row && row.msgId === id)
                    return row
            }
            return null
        }
        function lastRowInSight() {
            const list = messages()
            const last = list.itemAtIndex(list.count - 1)
            return last !== null && last.mapToItem(list, 0, last.height).y <= list.height + 0.5
        }
        // The member scrolls up, with the wheel from the end or by keys from the top, and reads the
        // row in the middle of the list.
        function scrollUp(from) {
            const list = messages()
            tryVerify(settled)
            if (from === "top") {
                list.forceActiveFocus()
                keyClick(Qt.Key_Home)
                keyClick(Qt.Key_PageDown)
                keyClick(Qt.Key_PageDown)
            } else {
                for (let i = 0; i < 6; ++i)
                    mouseWheel(list, list.width / 2, list.height / 2, 0, 120)
            }
            let last = NaN // still, however the wheel moves it
            tryVerify(() => {
                const still = list.contentY === last && !list.moving
                last = list.contentY
                return still
            })
            tryVerify(settled)
            const middle = rowAt(list.height / 2)
            return {id: middle.msgId, y: middle.mapToItem(list, 0, 0).y}
        }
        function newMessages() {
            const button = findChild(view, "newMessages")
            return button.visible ? button.text : ""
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
            const enabledText = String(shown("A. Hugo").contentItem.color)
            mouseClick(shown("B. Léa"))
            tryCompare(view.model, "status", "Bonne réponse !")
            verify(!shown("A. Hugo").enabled)
            // and looks it, in the window's palette
            verify(Qt.colorEqual(shown("A. Hugo").contentItem.color, Theme.disabledText))
            verify(!Qt.colorEqual(enabledText, Theme.disabledText))
            verify(Service.steerChat(JSON.stringify({game: "word"})))
            tryCompare(view.model, "gameTitle", "🤫 Un mot secret est en jeu : trouve-le dans tes messages !", 15000)
            compare(view.model.gameChoices.count, 0)
            compare(view.model.status, "") // the quiz's verdict went with it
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

        function test_avatarInitial_data() {
            return [
                {tag: "accent", name: "zoé", initial: "Z"},
                {tag: "decomposed accent", name: "e\u0301lodie", initial: "E\u0301"},
                {tag: "flag", name: "🇫🇷 Paris", initial: "🇫🇷"},
                {tag: "skin tone", name: "👍🏽 Max", initial: "👍🏽"},
                {tag: "empty", name: "", initial: ""},
            ]
        }
        function test_avatarInitial(data) {
            const a = createTemporaryObject(avatar, window, {url: "", name: data.name, size: 28})
            compare(findChild(a, "initial").text, data.initial)
        }

        // At the bottom, each new message keeps the list at the bottom.
        function test_followsAtTheBottom() {
            openWith(40)
            for (let i = 0; i < 3; ++i) {
                say(2)
                tryVerify(() => lastRowInSight())
                compare(newMessages(), "")
            }
        }

        // The bars that come and go under the list (the status line, the message being answered)
        // take its height, not the member's place: it keeps following the newest message.
        function test_followsWhileBarsComeAndGo() {
            const said = []
            // Rows of one to four lines, as a live chat has.
            for (let i = 1; i <= 40; ++i)
                said.push({pseudo: "Lou", message: ("message " + i + " ").repeat(1 + (i * 7) % 13)})
            open({clear: true, say: said})
            tryVerify(() => messages().count === 40 && lastRowInSight())
            compare(view.model.status, "")
            const answer = () => view.reply = {id: view.model.msgs.lastId, pseudo: "Lou"}
            const noAnswer = () => view.reply = null
            const bars = [() => view.model.runCommand("/hype"), answer, noAnswer, answer, noAnswer, answer, noAnswer]
            for (const change of bars) {
                change()
                say(2, "une ligne puis une autre ligne, encore une ligne et une dernière ligne pour finir")
                tryVerify(() => lastRowInSight())
                compare(newMessages(), "")
            }
        }

        // Scrolled up, arrivals and the cap's trims above leave what the member reads where it is; the
        // button counts the arrivals and takes the member back down, as the end of the list does.
        function test_holdsWhileScrolledUp_data() {
            return [
                {tag: "one, button", from: "end", arrivals: [1], label: "↓ 1 nouveau message", back: "button"},
                {tag: "trimmed, wheel", from: "end", arrivals: [20], label: "↓ 20 nouveaux messages", back: "wheel"},
                {tag: "trimmed just above", from: "top", arrivals: [4, 22], label: "↓ 26 nouveaux messages",
                 back: "button"},
                {tag: "End key", from: "end", arrivals: [3], label: "↓ 3 nouveaux messages", back: "End"},
            ]
        }
        function test_holdsWhileScrolledUp(data) {
            openWith(140)
            const list = messages()
            const read = scrollUp(data.from)
            const top = rowAt(1).msgId
            verify(top > 16, "the rows to trim are above the view: " + top)
            compare(newMessages(), "")
            let arrived = 0
            for (const n of data.arrivals) {
                say(n)
                arrived += n
                tryVerify(settled)
                compare(rowOf(read.id).mapToItem(list, 0, 0).y, read.y)
            }
            compare(list.count, Math.min(150, 140 + arrived))
            compare(newMessages(), data.label)
            if (data.back === "button") {
                mouseClick(findChild(view, "newMessages"))
            } else if (data.back === "End") {
                list.forceActiveFocus()
                keyClick(Qt.Key_End)
            } else {
                for (let i = 0; i < 100 && !lastRowInSight(); ++i) {
                    mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
                    tryVerify(() => !list.moving)
                }
            }
            tryVerify(() => lastRowInSight())
            compare(newMessages(), "")
            say(2)
            tryVerify(() => lastRowInSight())
            compare(newMessages(), "")
        }

        // A busy chat read back: scrolled up, the first row in sight stays the same row at the same
        // place through a minute or two of arrivals, one by one through the socket, each second's
        // at once; past the bound (50 a second for two minutes) too. The button brings the newest
        // back, and the cap trims again with the next message.
        function test_readBack_data() {
            return [
                {tag: "20 a second, a minute", rate: 20, seconds: 60},
                {tag: "50 a second, two minutes", rate: 50, seconds: 120},
            ]
        }
        function test_readBack(data) {
            openWith(140)
            const list = messages()
            scrollUp("end")
            const first = rowAt(0)
            const read = {id: first.msgId, y: first.mapToItem(list, 0, 0).y}
            for (let s = 0; s < data.seconds; ++s)
                say(data.rate)
            tryVerify(settled)
            compare(rowAt(0).msgId, read.id)
            compare(rowAt(0).mapToItem(list, 0, 0).y, read.y)
            const arrived = data.rate * data.seconds
            compare(newMessages(), "↓ " + arrived + " nouveaux messages")
            verify(list.count <= 3000, list.count)
            mouseClick(findChild(view, "newMessages"))
            tryVerify(() => lastRowInSight())
            say(1)
            tryVerify(() => lastRowInSight())
            compare(list.count, 150)
            compare(newMessages(), "")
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

        // A channel change goes back to the bottom and forgets the count.
        function test_channelChangeFollows() {
            openWith(80)
            scrollUp("end")
            say(2)
            compare(newMessages(), "↓ 2 nouveaux messages")
            view.model.go("pub")
            tryVerify(() => messages().count === 50 && lastRowInSight())
            compare(newMessages(), "")
            say(1)
            tryVerify(() => lastRowInSight())
        }

        // Page Up and Page Down scroll by a page when the list has the keyboard; End follows again.
        function test_keys() {
            openWith(100)
            const list = messages()
            list.forceActiveFocus()
            // The end as the list rests there: rows laid out late move it once more on a busy machine.
            let last = NaN
            tryVerify(() => {
                const still = settled() && !list.moving && list.contentY === last
                last = list.contentY
                return still
            })
            const bottom = list.contentY
            keyClick(Qt.Key_PageUp)
            keyClick(Qt.Key_PageUp)
            tryVerify(() => !list.moving)
            const page = list.height - 3 * Theme.margin
            verify(Math.abs(bottom - list.contentY - 2 * page) < 1, bottom - list.contentY)
            keyClick(Qt.Key_PageDown)
            verify(Math.abs(bottom - list.contentY - page) < 1, bottom - list.contentY)
            say(2)
            compare(newMessages(), "↓ 2 nouveaux messages")
            keyClick(Qt.Key_End)
            tryVerify(() => lastRowInSight())
            compare(newMessages(), "")
            compare(list.currentIndex, list.count - 1)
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

        // Coming back to the live page, or to another programme's room: the room's last 50 messages,
        // the member's own among them, one after the other and ending at the bottom.
        function test_comingBack_data() {
            return [{tag: "page", how: "page"}, {tag: "room", how: "room"}]
        }
        function test_comingBack(data) {
            openWith(70)
            view.input.text = "le mien"
            view.send()
            tryCompare(view.input, "text", "")
            const mine = view.model.msgs.lastId
            if (data.how === "page") {
                view.destroy()
                view = createTemporaryObject(chatView, window)
            } else {
                view.room = "cuisine"
            }
            const list = messages()
            tryVerify(() => list.count === 50 && view.model.msgs.lastId === mine, 5000)
            tryVerify(() => lastRowInSight())
            tryVerify(settled)
            compare(list.itemAtIndex(49).item.row.text, "le mien")
            const idRole = 257 // the first role past Qt.UserRole: the message id
            for (let i = 0; i < 50; ++i)
                compare(view.model.msgs.data(view.model.msgs.index(i, 0), idRole), mine - 49 + i)
        }
    }
}

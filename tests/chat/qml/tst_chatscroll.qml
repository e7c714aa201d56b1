// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Ui

// The list follows the newest message at the bottom and holds still while the member reads above.
ChatWindow {
    id: window

    ChatViewCase {
        name: "ChatScroll"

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

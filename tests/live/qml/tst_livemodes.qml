// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Chat
import Velmora.Live
import Velmora.Ui
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

// Theatre mode, and the chat beside the picture in full screen.
Item {
    id: window
    width: 1100
    height: 700

    SignalSpy {
        id: wholeSpy
        signalName: "wholeWindow"
    }

    Component {
        id: liveView
        LiveView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "LiveModes"
        when: windowShown

        property var view: null
        property var surface: null
        property var outside: null
        property var chat: null

        function init() {
            failOnWarning(/TypeError/)
            failOnWarning(/[Bb]inding loop/)
            ChatSettings.fullScreenSide = "right"
        }
        function cleanup() {
            backHome()
        }
        // The test's window has the keyboard again: with no window manager here, the hidden
        // full-screen window keeps it until then (a window's items have focus only while it has).
        function backHome() {
            window.Window.window.requestActivate()
            tryVerify(() => window.Window.activeFocusItem !== null)
        }

        // A fresh visit of the page with the stream playing.
        function visit() {
            verify(Service.steer(JSON.stringify({reset: true, ads: null, free_seconds: 3600})))
            view = createTemporaryObject(liveView, window)
            wholeSpy.target = view
            wholeSpy.clear()
            tryVerify(() => findChild(view, "liveSurface") !== null, 20000)
            surface = findChild(view, "liveSurface")
            outside = findChild(surface, "outsideWindow")
            chat = findChild(view, "chatColumn")
            tryVerify(() => surface.video.position > 0, 20000)
        }
        function dock() {
            return findChild(view, "chatDock")
        }
        // The dock's own controls, wherever the dock is.
        function inDock(name) {
            return findChild(dock(), name)
        }
        function inBar(name) {
            return findChild(surface, name)
        }
        function within(item, ancestor) {
            for (let at = item; at; at = at.parent) {
                if (at === ancestor)
                    return true
            }
            return false
        }
        // F, then the full-screen window has the keyboard (no window manager gives it here).
        function fullScreen() {
            keyClick(Qt.Key_F)
            tryVerify(() => outside.visible && within(surface, outside.contentItem), 10000)
            outside.requestActivate()
            tryVerify(() => outside.activeFocusItem !== null)
        }
        function docked(left) {
            return dock().visible && within(chat, dock()) && dock().parent === outside.contentItem
                && dock().x === (left ? 0 : outside.width - Theme.chatWidth)
                && surface.x === (left ? Theme.chatWidth : 0) && surface.width === outside.width - Theme.chatWidth
        }
        function alone() {
            return !dock().visible && !within(chat, dock()) && surface.x === 0 && surface.width === outside.width
        }

        function test_theatre_data() {
            return [
                {tag: "T, and T again", enter: "key", leave: Qt.Key_T},
                {tag: "T, and Escape", enter: "key", leave: Qt.Key_Escape},
                {tag: "the button, and the button", enter: "button", leave: "button"},
            ]
        }
        function test_theatre(data) {
            visit()
            const toggle = inBar("theatreToggle")
            compare(toggle.Accessible.name, "Mode théâtre")
            verify(toggle.checkable)
            verify(findChild(view, "channelBar").visible)
            if (data.enter === "key") {
                keyClick(Qt.Key_T)
            } else {
                tryVerify(() => Shown.settled(view, item => isPolishScheduled(item)))
                mouseClick(toggle)
            }
            // The page asks the window for all of it: the sidebar steps aside.
            compare(wholeSpy.count, 1)
            compare(wholeSpy.signalArguments[0][0], true)
            verify(toggle.checked)
            verify(!findChild(view, "channelBar").visible)
            verify(!findChild(view, "programInfo").visible)
            // The picture and the chat take the page's whole height.
            compare(chat.height, view.height)
            tryCompare(surface, "height", view.height)
            if (data.leave === Qt.Key_Escape) {
                // Escape closes the chat's search first, then, from the message field, ends theatre.
                keyClick(Qt.Key_F, Qt.ControlModifier)
                tryVerify(() => findChild(chat, "findField").activeFocus)
                keyClick(Qt.Key_Escape)
                verify(!findChild(chat, "findBar").visible)
                verify(view.theatre)
                verify(chat.input.activeFocus)
            }
            if (data.leave === "button")
                mouseClick(toggle)
            else
                keyClick(data.leave)
            compare(wholeSpy.count, 2)
            compare(wholeSpy.signalArguments[1][0], false)
            verify(!toggle.checked)
            verify(findChild(view, "channelBar").visible)
            verify(findChild(view, "programInfo").visible)
        }

        // Docked at the right by default; C hides it, C again docks it with the keyboard in its field,
        // where Enter sends on the page's own chat.
        function test_chatBesideFullScreen() {
            visit()
            const toggle = inBar("chatDockToggle")
            verify(!toggle.visible)
            fullScreen()
            tryVerify(() => docked(false), 10000)
            verify(toggle.visible)
            verify(toggle.checked)
            compare(toggle.Accessible.name, "Chat à côté")
            keyClick(Qt.Key_C)
            verify(alone())
            verify(within(chat, view))
            verify(!toggle.checked)
            compare(ChatSettings.fullScreenSide, "hidden")
            keyClick(Qt.Key_C)
            verify(docked(false))
            verify(toggle.checked)
            compare(ChatSettings.fullScreenSide, "right")
            tryVerify(() => chat.input.activeFocus)
            for (const letter of "Vu d'ici")
                keyClick(letter)
            compare(chat.input.text, "Vu d'ici")
            keyClick(Qt.Key_Return)
            tryVerify(() => chat.model.msgs.find("Vu d'ici").length === 1, 10000)
            tryCompare(chat.input, "text", "")
            // The bar's button and the dock's own hide it by the mouse too.
            tryVerify(() => Shown.settled(outside.contentItem, item => isPolishScheduled(item)))
            mouseClick(inDock("chatHide"))
            verify(alone())
            compare(inDock("chatHide").Accessible.name, "Masquer le chat")
            mouseMove(surface, surface.width / 2, surface.height / 2) // the bar shows
            tryVerify(() => Shown.settled(outside.contentItem, item => isPolishScheduled(item)))
            mouseClick(toggle)
            verify(docked(false))
            // Out of full screen, the chat is back in its column.
            keyClick(Qt.Key_Escape)
            tryVerify(() => !outside.visible, 10000)
            verify(within(chat, view))
            verify(!within(chat, dock()))
            verify(!toggle.visible)
        }

        // The side is the member's: kept in the chat's settings, and found again in the next full screen.
        function test_sideRemembered_data() {
            return [
                {tag: "from the right", before: "right", left: false},
                {tag: "from the left", before: "left", left: true},
                {tag: "from hidden", before: "hidden", left: false},
            ]
        }
        function test_sideRemembered(data) {
            ChatSettings.fullScreenSide = data.before
            visit()
            fullScreen()
            if (data.before === "hidden") {
                verify(alone())
                keyClick(Qt.Key_C)
            }
            verify(docked(data.left))
            const side = inDock("chatSide")
            compare(side.Accessible.name, data.left ? "Chat à droite" : "Chat à gauche")
            tryVerify(() => Shown.settled(outside.contentItem, item => isPolishScheduled(item)))
            mouseClick(side)
            verify(docked(!data.left))
            compare(ChatSettings.fullScreenSide, data.left ? "right" : "left")
            compare(side.Accessible.name, data.left ? "Chat à gauche" : "Chat à droite")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !outside.visible, 10000)
            backHome()
            fullScreen()
            verify(docked(!data.left))
            // Hidden, then shown again: at the side it had.
            keyClick(Qt.Key_C)
            keyClick(Qt.Key_C)
            verify(docked(!data.left))
        }

        // At rest the bar and the pointer go; the docked chat stays, its field keeping the keyboard.
        function test_restKeepsTheChat() {
            ChatSettings.fullScreenSide = "hidden"
            visit()
            fullScreen()
            keyClick(Qt.Key_C)
            verify(docked(false))
            tryVerify(() => chat.input.activeFocus)
            const bar = findChild(surface, "controlBar")
            tryVerify(() => !bar.visible, 10000)
            verify(docked(false))
            verify(chat.input.activeFocus)
            keyClick("x")
            compare(chat.input.text, "x")
        }

        // When the picture goes (here an information screen in place of the stream), the chat comes
        // back to its column.
        function test_chatComesBackWhenThePictureGoes() {
            visit()
            fullScreen()
            verify(docked(false))
            verify(Service.steer(JSON.stringify({state: "vip_only"})))
            view.act("reload")
            tryVerify(() => Shown.shown(view, "👑 Ce direct est réservé aux VIP") !== null, 10000)
            verify(within(chat, view))
            verify(chat.visible)
            verify(!dock().visible)
        }
    }
}

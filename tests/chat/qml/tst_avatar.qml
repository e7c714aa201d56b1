// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Ui

// A row's portrait: a picture clipped to a circle, or the name's first letter.
ChatWindow {
    id: window

    Component {
        id: avatar
        Avatar {}
    }

    ChatPanelCase {
        name: "Avatar"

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
    }
}

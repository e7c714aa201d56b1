// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Chat
import "../../support/qml/Shown.js" as Shown

// What the chat panel's tests stand on, in a ChatWindow: the panel to make there, and how a test
// finds what it shows.
TestCase {
    when: windowShown

    property var view: null
    readonly property Component chatView: Component {
        ChatView {
            anchors.fill: parent
            room: "maison"
            roomLabel: "🏠 La Maison"
        }
    }

    // A row reading a message that is gone, or a binding going round, is a fault, not noise.
    function init() {
        failOnWarning(/TypeError/)
        failOnWarning(/[Bb]inding loop/)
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
}

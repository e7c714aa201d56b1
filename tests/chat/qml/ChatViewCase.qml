// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Test

// The panel on a steered chat: opened fresh, its list filled to a number of rows, what it sent.
ChatPanelCase {
    // A fresh panel on a chat steered from its demo state.
    function open(chat) {
        verify(Service.steerChat(JSON.stringify(Object.assign({reset: true}, chat))))
        view = createTemporaryObject(chatView, parent)
        tryVerify(() => view.model.pollQuestion !== "" || view.model.status !== "", 5000)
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
    function lastRowInSight() {
        const list = messages()
        const last = list.itemAtIndex(list.count - 1)
        return last !== null && last.mapToItem(list, 0, last.height).y <= list.height + 0.5
    }
    function lastSent() {
        const bodies = Service.bodies("/chat/api.php").map(b => JSON.parse(b)).filter(b => b.action === "send")
        return bodies.length ? bodies[bodies.length - 1] : null
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Chat
import Velmora.Test

// The panel on an empty chat with the member's pseudo known, for what calls the member; the words
// and pseudos a test leaves in the settings go after it.
ChatPanelCase {
    function cleanup() {
        for (const pseudo of ChatSettings.ignored)
            ChatSettings.unignore(pseudo)
        for (const row of ChatSettings.words)
            ChatSettings.removeWord(row.word)
    }
    // A fresh panel on an empty chat, the member's pseudo known.
    function open(said) {
        verify(Service.steerChat(JSON.stringify({reset: true, clear: true, say: said || []})))
        view = createTemporaryObject(chatView, parent)
        tryVerify(() => view.model.pseudo === "demo" && view.model.pollQuestion !== "", 5000)
    }
    // Posts these messages and waits for the panel to have the last (a command fetches after it).
    function say(said) {
        const before = view.model.msgs.lastId
        verify(Service.steerChat(JSON.stringify({say: said})))
        view.model.runCommand("/hype")
        tryVerify(() => view.model.msgs.lastId > before, 5000)
        return view.model.msgs.lastId
    }
}

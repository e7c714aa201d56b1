// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Ui
import Velmora.Test

// The panel's header: the channel tabs, the poll and the game.
ChatWindow {
    id: window

    ChatViewCase {
        name: "ChatCards"

        function buttonTexts(parentItem) {
            const texts = []
            for (let i = 0; i < parentItem.children.length; ++i) {
                const c = parentItem.children[i]
                if (c.visible && c.text !== undefined && c.checkable !== undefined)
                    texts.push(c.text)
            }
            return texts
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
    }
}

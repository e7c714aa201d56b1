// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.App
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

Item {
    id: window
    width: 1000
    height: 600

    RootView {
        id: root
        anchors.fill: parent
    }

    TestCase {
        name: "RootView"
        when: windowShown

        // One walk, since the connection notice exists only before any answer.
        function test_1_statesFollowTheService() {
            tryVerify(() => Shown.shown(root, "Connexion impossible") !== null, 10000)
            verify(Shown.shown(root, "Vérifie ta connexion Internet, puis réessaie."))
            Service.answerMe("")
            tryVerify(() => Shown.settled(root, item => isPolishScheduled(item)))
            mouseClick(Shown.shown(root, "Réessayer"))
            tryVerify(() => Shown.shown(root, "Velmora") !== null)
            verify(Shown.shown(root, "Le live, les replays, les chats et ton espace membre. Un compte est nécessaire."))
            verify(Shown.shown(root, "Se connecter"))
            verify(Shown.shown(root, "Créer un compte"))
            verify(!Shown.shown(root, "Connexion impossible"))

            Service.signIn()
            AppState.refresh()
            tryVerify(() => Shown.shown(root, "📺  Direct") !== null)
            verify(!Shown.shown(root, "Se connecter"))
            // The shown page's row has the keyboard, and its ring says so.
            const row = Shown.shown(root, "📺  Direct")
            tryVerify(() => row.activeFocus)
            verify(row.background.border.width > 0)
        }

        function test_2_sidebarRowsSelectPages() {
            const texts = ["📺  Direct", "🎬  Replays", "📼  Enregistrements", "✉️  Messages",
                           "🔔  Notifications", "🎫  Tickets", "👤  Mon compte"]
            for (let i = 0; i < texts.length; ++i)
                verify(Shown.shown(root, texts[i]), texts[i])
            compare(AppState.page, Page.Live)
            tryVerify(() => Shown.settled(root, item => isPolishScheduled(item)))
            mouseClick(Shown.shown(root, "🎫  Tickets"))
            compare(AppState.page, Page.Tickets)
            verify(Qt.colorEqual(Shown.shown(root, "🎫  Tickets").background.color, Qt.rgba(0, 1, 1, 0.18)))
            verify(Qt.colorEqual(Shown.shown(root, "📺  Direct").background.color, "transparent"))
            AppState.page = Page.Live
        }

        function test_3_vipOfferOnlyForNonVip() {
            const vip = Shown.shown(root, "👑 Passer VIP")
            verify(vip, "the demo member has no active VIP")
            // Reached by the keyboard, it shows a ring.
            vip.forceActiveFocus(Qt.TabFocusReason)
            verify(vip.background.border.width > 0)
            Service.answerMe('{"ok":true,"logged":true,"user":{"pseudo":"v","vip":{"active":true}}}')
            AppState.refresh()
            tryVerify(() => !Shown.shown(root, "👑 Passer VIP"))
            verify(Shown.shown(root, "📺  Direct"))
            Service.answerMe('{"ok":true,"logged":true,"user":{"pseudo":"v"}}')
            AppState.refresh()
            tryVerify(() => Shown.shown(root, "👑 Passer VIP") !== null)
            Service.answerMe("")
        }

        // What is new on a page shows after its name and in its accessible name.
        function test_5_unreadCountsInTheSidebar() {
            tryVerify(() => Shown.shown(root, "✉️  Messages") !== null)
            const messages = Shown.shown(root, "✉️  Messages")
            tryVerify(() => messages.Accessible.name === "Messages, 2 non lus")
            verify(Shown.shown(messages, "2"))
            const notifs = Shown.shown(root, "🔔  Notifications")
            tryVerify(() => notifs.Accessible.name === "Notifications, 4 non lus")
            compare(Shown.shown(root, "🎫  Tickets").Accessible.name, "Tickets")
            verify(!Shown.shown(Shown.shown(root, "🎫  Tickets"), "0"), "no pill at 0")
        }

        function test_4_updateOfferAfterANewerManifest() {
            tryVerify(() => Shown.shown(root, "🔄 Nouvelle version") !== null)
        }

        // Ctrl+1…7 show the pages in the sidebar's order, and still do after signing out and in.
        // It runs after the counts: showing the notifications page marks its keys as shown.
        function test_6_ctrlDigitsShowPages() {
            for (let round = 0; round < 2; ++round) {
                tryVerify(() => Shown.shown(root, "📺  Direct") !== null)
                for (let i = 6; i >= 0; --i) {
                    keyClick(Qt.Key_1 + i, Qt.ControlModifier)
                    compare(AppState.page, i, "Ctrl+" + (i + 1))
                }
                Service.answerMe('{"ok":true,"logged":false}')
                AppState.refresh()
                tryVerify(() => Shown.shown(root, "Se connecter") !== null)
                Service.answerMe("")
                AppState.refresh()
            }
        }

        // The live page asks the chat for its programme's room alone: not the public one while the
        // state is on its way, nor while the page is torn down at sign-out.
        function test_7_theChatAsksOnlyTheProgrammesRoom() {
            Service.answerMe("")
            Service.signIn()
            AppState.page = 0
            const before = Service.bodies("/chat/api.php").length
            const asked = () => Service.bodies("/chat/api.php").slice(before)
            AppState.refresh()
            tryVerify(() => asked().some(b => b.includes('"boot"') && b.includes('"channel":"maison"')), 10000)
            AppState.signOut()
            tryVerify(() => Shown.shown(root, "Se connecter") !== null, 10000)
            tryVerify(() => Service.clientIdle(), 10000)
            compare(asked().filter(b => b.includes('"channel":"pub"')), [])
        }

        // The live page's theatre mode (T) takes the whole window: the sidebar steps aside until T
        // again, or until another page shows.
        function test_8_theatreHidesTheSidebar() {
            Service.answerMe("")
            Service.signIn()
            AppState.page = Page.Live
            AppState.refresh()
            tryVerify(() => Shown.shown(root, "📺  Direct") !== null, 10000)
            keyClick(Qt.Key_T)
            tryVerify(() => Shown.shown(root, "📺  Direct") === null)
            keyClick(Qt.Key_T)
            verify(Shown.shown(root, "📺  Direct"))
            keyClick(Qt.Key_T)
            tryVerify(() => Shown.shown(root, "📺  Direct") === null)
            keyClick(Qt.Key_2, Qt.ControlModifier)
            compare(AppState.page, Page.Replays)
            verify(Shown.shown(root, "📺  Direct"))
            keyClick(Qt.Key_1, Qt.ControlModifier)
            verify(Shown.shown(root, "📺  Direct"))
        }
    }
}

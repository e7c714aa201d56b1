import QtQuick
import QtTest
import Velmora.App
import Velmora.Test

Item {
    id: window
    width: 1000
    height: 600

    RootView {
        id: root
        anchors.fill: parent
    }

    // The visible item showing this text (a label or a button) or this title (a notice).
    function shown(item, text) {
        if (!item.visible)
            return null
        if (item.text === text || item.title === text)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = shown(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "RootView"
        when: windowShown

        // One walk, since the connection notice exists only before any answer.
        function test_1_statesFollowTheService() {
            tryVerify(() => shown(root, "Connexion impossible") !== null, 10000)
            verify(shown(root, "Vérifie ta connexion Internet, puis réessaie."))
            Service.answerMe("")
            mouseClick(shown(root, "Réessayer"))
            tryVerify(() => shown(root, "Velmora") !== null)
            verify(shown(root, "Le live, les replays, les chats et ton espace membre. Un compte est nécessaire."))
            verify(shown(root, "Se connecter"))
            verify(shown(root, "Créer un compte"))
            verify(!shown(root, "Connexion impossible"))

            Service.signIn()
            AppState.refresh()
            tryVerify(() => shown(root, "📺  Direct") !== null)
            verify(!shown(root, "Se connecter"))
        }

        function test_2_sidebarRowsSelectPages() {
            const texts = ["📺  Direct", "🎬  Replays", "📼  Enregistrements", "✉️  Messages",
                           "🔔  Notifications", "🎫  Tickets", "👤  Mon compte"]
            for (let i = 0; i < texts.length; ++i)
                verify(shown(root, texts[i]), texts[i])
            compare(AppState.page, Page.Live)
            mouseClick(shown(root, "🎫  Tickets"))
            compare(AppState.page, Page.Tickets)
            verify(Qt.colorEqual(shown(root, "🎫  Tickets").background.color, Qt.rgba(0, 1, 1, 0.18)))
            verify(Qt.colorEqual(shown(root, "📺  Direct").background.color, "transparent"))
            AppState.page = Page.Live
        }

        function test_3_vipOfferOnlyForNonVip() {
            verify(shown(root, "👑 Passer VIP"), "the demo member has no active VIP")
            Service.answerMe('{"ok":true,"logged":true,"user":{"pseudo":"v","vip":{"active":true}}}')
            AppState.refresh()
            tryVerify(() => !shown(root, "👑 Passer VIP"))
            verify(shown(root, "📺  Direct"))
            Service.answerMe('{"ok":true,"logged":true,"user":{"pseudo":"v"}}')
            AppState.refresh()
            tryVerify(() => shown(root, "👑 Passer VIP") !== null)
            Service.answerMe("")
        }

        function test_4_updateOfferAfterANewerManifest() {
            tryVerify(() => shown(root, "🔄 Nouvelle version") !== null)
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Member
import Velmora.Test

// Friends, messages and notifications, as the member uses them.
Item {
    id: window
    width: 1100
    height: 700

    Component {
        id: friendsView
        FriendsView { anchors.fill: parent }
    }
    Component {
        id: messagesView
        MessagesView { anchors.fill: parent }
    }
    Component {
        id: notifsView
        NotifsView { anchors.fill: parent }
    }

    MemberViewsCase {
        name: "MemberSocial"

        function test_friends() {
            visit(friendsView)
            tryVerify(() => shown("Amis (2/100)") !== null)
            verify(shown("Demandes reçues"))
            verify(shown("🟢 Max"))
            verify(shown("Zoé"))
            const posts = Service.bodies("/sys/friends.php").length
            const field = type("addField", "   ")
            press("＋ Ajouter")
            compare(field.text, "")
            tryVerify(() => Service.clientIdle())
            compare(Service.bodies("/sys/friends.php").length, posts)
            type("addField", "  Léa ")
            press("＋ Ajouter")
            compare(field.text, "")
            tryVerify(() => shown("Demande envoyée à Léa.") !== null)
            press("Accepter")
            tryVerify(() => shown("Amis (3/100)") !== null)
            verify(!shown("Demandes reçues"))
            verify(shown("Mes amis"))
            press("✉️ Écrire") // Max's, the first
            compare(writeSpy.count, 1)
            compare(writeSpy.signalArguments[0][0], "Max")
        }

        function test_messages() {
            visit(messagesView)
            verify(shown("Choisis une conversation"))
            press("Max  (2)")
            tryVerify(() => shown("Message supprimé") !== null)
            const composer = type("composer", "Coucou Max")
            press("➤")
            tryVerify(() => shown("Coucou Max") !== null && composer.text === "")
            press("🚫 Bloquer")
            tryVerify(() => shown("Max est bloqué.") !== null)
            verify(shown("Max")) // still on screen

            const to = type("toField", "Nina")
            press("✉️")
            tryVerify(() => shown("Nina n'accepte que les messages de ses amis.") !== null)
            compare(to.text, "Nina")
            type("toField", " @Lou")
            press("✉️")
            tryVerify(() => shown("Lou") !== null && to.text === "")
            verify(!shown("Nina n'accepte que les messages de ses amis."))

            press("👥 Mes amis")
            tryVerify(() => shown("Mes amis") !== null && shown("✉️ Écrire") !== null)
            verify(!shown("🟢 Max")) // blocked: no longer a friend
            press("✉️ Écrire")
            tryVerify(() => shown("Merci pour l'invitation !") !== null) // Zoé's conversation
        }

        function test_notifs() {
            visit(notifsView)
            tryVerify(() => shown("🎬 Nouveau replay : la soirée d'hier est en ligne.") !== null)
            verify(shown("5 min"))
            tryVerify(() => Service.bodies("/sys/notifs.php").length === 1)
            press("🎬 Nouveau replay : la soirée d'hier est en ligne.")
            compare(pageSpy.signalArguments[0][0], "replays")
            press("👑 Le VIP à -20 % cette semaine : zéro pub, HD.")
            compare([webSpy.signalArguments[0][0], webSpy.signalArguments[0][1]], ["/abonnement/", "Velmora"])
        }

        function test_notifsEmpty() {
            Service.answerOnce("/sys/notifs.php", '{"items":[],"csrf":"t"}')
            visit(notifsView)
            tryVerify(() => shown("Rien de neuf pour le moment.") !== null)
        }
    }
}

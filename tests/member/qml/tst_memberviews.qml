// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtTest
import Velmora.App
import Velmora.Member
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

Item {
    id: window
    width: 1100
    height: 700

    Component {
        id: accountView
        AccountView { anchors.fill: parent }
    }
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
    Component {
        id: ticketsView
        TicketsView { anchors.fill: parent }
    }
    Component {
        id: shortTicketsView
        TicketsView { width: window.width; height: 240 }
    }

    SignalSpy {
        id: webSpy
        signalName: "openWeb"
    }
    SignalSpy {
        id: pageSpy
        signalName: "showPage"
    }
    SignalSpy {
        id: writeSpy
        signalName: "write"
    }

    TestCase {
        name: "MemberViews"
        when: windowShown

        property var view: null

        function visit(component) {
            view = createTemporaryObject(component, window)
            for (const spy of [webSpy, pageSpy, writeSpy]) {
                spy.target = view
                spy.clear()
            }
        }
        function shown(text) {
            return Shown.shown(view, text)
        }
        function settled() {
            return Shown.settled(view, item => isPolishScheduled(item))
        }
        function press(text) {
            tryVerify(() => shown(text) !== null && settled(), 5000, text)
            mouseClick(shown(text))
        }
        function type(objectName, text) {
            const field = findChild(view, objectName)
            field.forceActiveFocus()
            field.text = text
            return field
        }

        function test_account_data() {
            return [
                {tag: "free", kind: "free", status: /^Compte gratuit$/, offer: true},
                {tag: "vip", kind: "vip", status: /^👑 VIP · Mensuel jusqu'au \d\d\/\d\d\/\d{4}$/, offer: false},
                {tag: "vip+", kind: "vipplus", status: /^💎 VIP\+ · Mensuel jusqu'au /, offer: false},
                {tag: "permanent", kind: "permanent", status: /^👑 VIP · À vie$/, offer: false},
                {tag: "staff", kind: "staff", status: /^Compte gratuit · 🛡 Staff$/, offer: true},
            ]
        }
        function test_account(data) {
            verify(Service.account(data.kind))
            AppState.refresh()
            visit(accountView)
            tryVerify(() => data.status.test(findChild(view, "status").text), 5000, findChild(view, "status").text)
            compare(shown("👑 Devenir VIP : zéro pub, HD") !== null, data.offer)
            verify(shown("demo"))
            verify(shown("Velmora pour Linux · version 1.0.0"))
            verify(Service.account("free"))
        }

        function test_accountRefresh() {
            visit(accountView)
            verify(!findChild(view, "refreshed").visible)
            const reads = Service.queries("/api/v1/me.php").length
            press("🔄 Actualiser mon statut")
            tryVerify(() => Service.queries("/api/v1/me.php").length > reads)
            tryVerify(() => findChild(view, "refreshed").visible)
            verify(/^Statut actualisé à \d\d:\d\d:\d\d$/.test(findChild(view, "refreshed").text),
                   findChild(view, "refreshed").text)
        }

        function test_accountRows_data() {
            return [
                {tag: "subscription", row: "🎟️ Mes abonnements et formules",
                 web: ["/account/subscription.php", "Mon abonnement"]},
                {tag: "messages", row: "👥 Mes amis et messages", page: "messages"},
                {tag: "tickets", row: "🎫 Mes tickets", page: "tickets"},
                {tag: "space", row: "👤 Tout mon espace membre", web: ["/account/", "Mon espace"]},
                {tag: "devices", row: "📱 Mes appareils", web: ["/account/devices.php", "Mes appareils"]},
                {tag: "security", row: "🔐 Sécurité", web: ["/account/security.php", "Sécurité"]},
                {tag: "offer", row: "👑 Devenir VIP : zéro pub, HD", web: ["/abonnement/", "Devenir VIP"]},
            ]
        }
        function test_accountRows(data) {
            AppState.refresh()
            tryVerify(() => AppState.logged)
            visit(accountView)
            press(data.row)
            if (data.web) {
                compare(webSpy.count, 1)
                compare([webSpy.signalArguments[0][0], webSpy.signalArguments[0][1]], data.web)
            } else {
                compare(pageSpy.count, 1)
                compare(pageSpy.signalArguments[0][0], data.page)
            }
        }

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

        function test_tickets() {
            visit(ticketsView)
            verify(shown("Choisis un ticket"))
            press("#2 👑 Double prélèvement VIP")
            tryVerify(() => shown("✅ Résolu.") !== null)
            verify(!shown("Répondre"))
            press("#1 📺 Le direct se coupe toutes les 5 minutes")
            tryVerify(() => shown("Répondre") !== null)
            verify(shown("Ta réponse"), "the reply box's visible label")
            verify(!shown("✅ Résolu."))
            tryVerify(() => findChild(view, "thumbnail") && findChild(view, "thumbnail").status === Image.Ready)

            // The photo opens in the window, whole, with the member's cookies; Escape closes it.
            const thumbnail = findChild(view, "thumbnail")
            mouseClick(thumbnail)
            tryVerify(() => findChild(thumbnail.Overlay.overlay, "photoViewer") !== null)
            const viewer = findChild(thumbnail.Overlay.overlay, "photoViewer")
            tryVerify(() => viewer.visible)
            verify(Shown.shown(viewer, "Photo 1"), "named after the photo")
            const full = findChild(viewer, "photoFull")
            tryVerify(() => full.status === Image.Ready)
            compare(full.sourceSize.width, full.implicitWidth)
            verify(full.implicitWidth > 0 && full.paintedWidth === full.width, "the whole picture: " + full.implicitWidth + " " + full.paintedWidth + " " + full.width)
            verify(Shown.shown(viewer, "Fermer").activeFocus, "the keyboard is in the viewer")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !viewer.visible)

            press("＋ Nouveau ticket")
            tryVerify(() => shown("Nouveau ticket") !== null)
            compare(findChild(view, "cat").currentText, "🖥️ Site et appli")
            Service.answerOnce("/api/v1/tickets.php", '{"ok":true}')
            press("Envoyer au support")
            tryVerify(() => shown("Choisis un ticket") !== null)
        }

        // The open ticket's answer shows another status: its row in the list follows at once.
        function ticketRow(id) {
            const list = findChild(view, "tickets")
            for (let i = 0; i < list.count; ++i) {
                if (list.itemAtIndex(i) && list.itemAtIndex(i).ticket === id)
                    return list.itemAtIndex(i)
            }
            return null
        }
        function test_ticketRowFollowsTheTicket() {
            visit(ticketsView)
            tryVerify(() => shown("#1 📺 Le direct se coupe toutes les 5 minutes") !== null)
            const before = ticketRow(1).detail
            verify(!before.startsWith("Résolu · "), before)
            Service.answerOnce("/api/v1/tickets.php", JSON.stringify({
                ticket: {id: 1, emoji: "📺", subject: "Le direct se coupe toutes les 5 minutes",
                         status: "closed", status_label: "Résolu"},
                msgs: [], can_reply: false, csrf: "t"}))
            press("#1 📺 Le direct se coupe toutes les 5 minutes")
            tryVerify(() => shown("✅ Résolu.") !== null)
            tryVerify(() => ticketRow(1).detail.startsWith("Résolu · "))
        }

        // The form opened before the categories arrive shows the site's category once they do.
        function test_newTicketBeforeTheCategories() {
            verify(Service.control("/_dev/script", JSON.stringify(
                {path: "/api/v1/tickets.php", answers: [{delay_ms: 1000}]})))
            visit(ticketsView)
            press("＋ Nouveau ticket")
            tryVerify(() => shown("Nouveau ticket") !== null)
            compare(findChild(view, "cat").count, 0)
            tryVerify(() => findChild(view, "cat").currentText === "🖥️ Site et appli", 5000)
        }

        // In a short window the answer lies below the fold: Tab reaches it and brings it into view.
        function test_keyboardReachesTheAnswer() {
            visit(shortTicketsView)
            press("#1 📺 Le direct se coupe toutes les 5 minutes")
            tryVerify(() => shown("Répondre") !== null && settled())
            const answer = findChild(view, "answer")
            let flickable = answer.parent
            while (!(flickable instanceof Flickable))
                flickable = flickable.parent
            verify(answer.mapToItem(flickable, 0, 0).y > flickable.height, "the answer starts in view")
            for (let tabs = 0; tabs < 40 && !answer.activeFocus; ++tabs)
                keyClick(Qt.Key_Tab)
            verify(answer.activeFocus, "Tab never reached the answer")
            const y = answer.mapToItem(flickable, 0, 0).y
            verify(y >= 0 && y + answer.height <= flickable.height, "the answer at " + y + " is out of view")
            // Tab leaves the answer as it leaves any field, and Shift+Tab comes back: no tab typed.
            keyClick(Qt.Key_Tab)
            verify(!answer.activeFocus, "Tab stayed in the answer")
            keyClick(Qt.Key_Backtab)
            verify(answer.activeFocus, "Shift+Tab did not come back to the answer")
            compare(answer.text, "")
        }

        function test_newTicketError() {
            visit(ticketsView)
            tryVerify(() => shown("#1 📺 Le direct se coupe toutes les 5 minutes") !== null) // the token is in
            press("＋ Nouveau ticket")
            press("Envoyer au support") // nothing typed: the service refuses
            tryVerify(() => shown("Donne un sujet et un message à ton ticket.") !== null)
            type("subject", "Pas de son")
            type("body", "Depuis ce matin.")
            press("Envoyer au support")
            tryVerify(() => shown("Répondre") !== null) // the new ticket, open
            verify(shown("#3 🖥️ Pas de son"))
        }
    }
}

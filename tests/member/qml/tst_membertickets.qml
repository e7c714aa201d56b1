// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtTest
import Velmora.Member
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

// Support tickets: reading one and its photo, answering, opening a new one.
Item {
    id: window
    width: 1100
    height: 700

    Component {
        id: ticketsView
        TicketsView { anchors.fill: parent }
    }
    Component {
        id: shortTicketsView
        TicketsView { width: window.width; height: 240 }
    }

    MemberViewsCase {
        name: "MemberTickets"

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

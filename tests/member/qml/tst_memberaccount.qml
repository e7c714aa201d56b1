// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.App
import Velmora.Member
import Velmora.Test

// The account screen: the member's status, its refresh, and where each of its rows leads.
Item {
    id: window
    width: 1100
    height: 700

    Component {
        id: accountView
        AccountView { anchors.fill: parent }
    }

    MemberViewsCase {
        name: "MemberAccount"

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
    }
}

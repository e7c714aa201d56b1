// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Live
import Velmora.Test
import Velmora.Ui
import "../../support/qml/Shown.js" as Shown

Item {
    id: window
    width: 1100
    height: 700

    Component {
        id: liveView
        LiveView {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: webSpy
        signalName: "openWeb"
    }
    SignalSpy {
        id: pageSpy
        signalName: "showPage"
    }

    TestCase {
        name: "LiveView"
        when: windowShown

        readonly property string livePath: "/api/v1/live.php"
        readonly property var house: ({key: "maison", emoji: "🏠", title: "La Maison", chat: "pub"})
        property var view: null

        // A fresh visit of the page, with the service steered from its demo state (no pre-roll).
        function visit(state) {
            verify(Service.steer(JSON.stringify(Object.assign({reset: true, ads: null}, state))))
            view = createTemporaryObject(liveView, window)
            webSpy.target = view
            pageSpy.target = view
            webSpy.clear()
            pageSpy.clear()
        }
        function shown(text) {
            return Shown.shown(view, text)
        }
        // Nothing on the page waits to be laid out again, so that clicks land where things are drawn.
        function settled() {
            return Shown.settled(view, item => isPolishScheduled(item))
        }
        // The texts of the visible buttons of the channel bar, in order.
        function barButtons() {
            const bar = findChild(view, "channelBar")
            const texts = []
            for (let i = 0; bar.visible && i < bar.children.length; ++i) {
                if (bar.children[i].visible && bar.children[i].text !== undefined)
                    texts.push(bar.children[i].text)
            }
            return texts
        }

        function test_channelBar_data() {
            return [
                {tag: "two channels, two antennas", state: {},
                 buttons: ["🏠 La Maison", "🌿 Le Jardin", "🔴 Émission TF1", "📺 Live 24/24"]},
                {tag: "one channel, one antenna", state: {channels: [house], sa_dual: false}, buttons: []},
                {tag: "one channel, two antennas, no label", state: {channels: [house], sa_label_tf1: ""},
                 buttons: ["🔴 Émission", "📺 Live 24/24"]},
            ]
        }
        function test_channelBar(data) {
            visit(data.state)
            tryVerify(() => shown("🔴 Émission en cours") !== null)
            compare(barButtons(), data.buttons)
        }

        function test_choices() {
            visit({free_seconds: 3600}) // every start of the stream spends free seconds at once
            tryVerify(() => shown("🔴 Émission en cours") !== null)
            tryVerify(() => settled()) // the buttons in their places
            const before = Service.queries(livePath).length
            const since = () => Service.queries(livePath).slice(before)
            mouseClick(shown("📺 Live 24/24")) // the antenna served: nothing
            mouseClick(shown("🏠 La Maison")) // the channel shown: nothing
            mouseClick(shown("🔴 Émission TF1"))
            tryVerify(() => since().length > 0)
            compare(since(), ["sa=tf1"])
            tryVerify(() => barButtons().length === 4 && settled())
            mouseClick(shown("🌿 Le Jardin"))
            tryVerify(() => since().length > 1)
            compare(since(), ["sa=tf1", "p=jardin"]) // another channel: back to the default antenna
            tryVerify(() => barButtons().length === 2) // the garden has one antenna
        }

        function test_informationScreens_data() {
            return [
                {tag: "failure first", state: {refuse: "too_many_devices", state: "queue", position: 3},
                 title: "⚠️ Trop d'appareils regardent sur ce compte.", text: "", buttons: ["Réessayer"]},
                {tag: "queue", state: {state: "queue", position: 7},
                 title: "⏳ Le direct est complet : tu es n°6 dans la file",
                 text: "Ta place avance toute seule, garde l'appli ouverte. Les VIP entrent sans attendre.",
                 buttons: ["Passer VIP"], press: "Passer VIP", web: ["/abonnement/", "Devenir VIP"]},
                {tag: "free limit", state: {state: "free_limit", message: "Reviens demain."},
                 title: "⏱️ Ton Live 24/24 gratuit du jour est terminé", text: "Reviens demain.",
                 buttons: ["📡 Pass Live", "👑 Passer VIP", "🎬 Replays"], press: "📡 Pass Live",
                 web: ["/abonnement/?src=live_quota&offre=live_pass#offre-live_pass", "Pass Live"]},
                {tag: "free limit, replays", state: {state: "free_limit", message: "Reviens demain."},
                 title: "⏱️ Ton Live 24/24 gratuit du jour est terminé", text: "Reviens demain.",
                 buttons: ["🎬 Replays"], press: "🎬 Replays", page: "replays"},
                {tag: "VIP only", state: {state: "vip_only"}, title: "👑 Ce direct est réservé aux VIP", text: "",
                 buttons: ["Voir les offres"], press: "Voir les offres", web: ["/abonnement/", "Devenir VIP"]},
                {tag: "phone wall", state: {state: "member_wall", reason: "phone_required"},
                 title: "📱 Vérifie ton numéro", text: "Une vérification par SMS est demandée pour ce compte.",
                 buttons: ["Vérifier", "Réessayer"], press: "Vérifier", web: ["/account/phone.php", "Vérification"]},
                {tag: "suspended", state: {state: "member_wall", reason: "banned"}, title: "🚫 Accès suspendu",
                 text: "Contacte le support si tu penses que c'est une erreur.", buttons: []},
                {tag: "no live", state: {state: "off"}, title: "🌙 Pas de direct pour le moment",
                 text: "Reviens plus tard, ou regarde les replays.", buttons: ["Voir les replays"],
                 press: "Voir les replays", page: "replays"},
            ]
        }
        function test_informationScreens(data) {
            visit(data.state)
            tryVerify(() => shown(data.title) !== null)
            compare(shown(data.title).text, data.text)
            for (const button of data.buttons)
                verify(shown(button), button)
            if (!data.press)
                return
            tryVerify(() => settled())
            mouseClick(shown(data.press))
            if (data.web) {
                compare(webSpy.count, 1)
                compare([webSpy.signalArguments[0][0], webSpy.signalArguments[0][1]], data.web)
            } else {
                compare(pageSpy.count, 1)
                compare(pageSpy.signalArguments[0][0], data.page)
            }
        }

        function test_informationBar() {
            // An information screen, so that no heartbeat spends the free seconds meanwhile.
            visit({state: "vip_only", free_seconds: 61, title: "Soirée spéciale", grace: true})
            tryVerify(() => shown("⏱️ Live 24/24 gratuit : il te reste 2 min aujourd'hui") !== null)
            verify(shown("🏠 Soirée spéciale"))
            verify(shown("🔴 Émission en cours · fin du direct"))
            verify(shown("👑 480p avec pubs : passe VIP pour la HD, zéro pub et le rembobinage."))
        }

        function test_gate() {
            visit({state: "gate", remaining: 30})
            tryVerify(() => findChild(view, "stage").item && findChild(view, "stage").item.title !== undefined)
            const title = findChild(view, "stage").item.title
            verify(/^⏱️ Accès au direct dans (30|29|28) s$/.test(title), title)
            verify(shown("Beaucoup de monde en ce moment : l'accès gratuit est échelonné. Les VIP entrent immédiatement."))
            tryVerify(() => settled())
            mouseClick(shown("Passer VIP"))
            compare([webSpy.signalArguments[0][0], webSpy.signalArguments[0][1]], ["/abonnement/", "Devenir VIP"])
        }

        // Another break in place of the one shown (here a reload during the pre-roll that asks for
        // two ads) gets a view and runner of its own.
        function test_eachBreakItsOwnRunner() {
            const ads = {preroll: 1, tags: [Service.origin() + "/vast/inline?d=15"], breaks_paused: true}
            visit({ads: ads})
            tryVerify(() => findChild(view, "adBreak") !== null)
            const first = findChild(view, "adBreak")
            compare(first.count, 1)
            verify(Service.steer(JSON.stringify({ads: Object.assign({}, ads, {preroll: 2})})))
            tryVerify(() => settled())
            mouseClick(shown("🌿 Le Jardin"))
            tryVerify(() => findChild(view, "adBreak") !== null && findChild(view, "adBreak").count === 2)
            verify(findChild(view, "adBreak") !== first)
        }

        // While the stream waits for data the stage shows a spinner over the picture.
        function test_spinnerWhileTheStreamWaits() {
            visit({})
            tryVerify(() => findChild(view, "streamWaiting") !== null)
            const spinner = findChild(view, "streamWaiting")
            tryVerify(() => !spinner.running, 20000) // the picture came
            verify(Service.media(JSON.stringify({fault: "stall"})))
            tryVerify(() => spinner.running, 30000)
            verify(Service.media(JSON.stringify({fault: "none"})))
        }

        function test_qualityMenu_data() {
            return [
                {tag: "VIP: three addresses", state: {premium: true}, shown: true},
                {tag: "free member: 480p alone", state: {}, shown: false},
                {tag: "one address", state: {premium: true, stream: {url: "/live/hd/index.m3u8?n=demo", url_mid: "",
                                                                     url_eco: "", nonce: "demo"}}, shown: false},
            ]
        }
        function test_qualityMenu(data) {
            const stream = data.state.stream
            visit(stream ? Object.assign({}, data.state, {stream: Object.assign({}, stream, {url: Service.origin() + stream.url})})
                         : data.state)
            tryVerify(() => findChild(view, "qualityMenu") !== null)
            const menu = findChild(view, "qualityMenu")
            compare(menu.visible, data.shown)
            verify(menu.text.startsWith("⚙ "), menu.text)
            if (!data.shown)
                return
            // What "Auto" plays shows beside the menu, not in its item.
            tryVerify(() => findChild(view, "autoVariant").visible, 30000)
            compare(findChild(view, "autoVariant").text, "480p")
            const choices = findChild(view, "qualityChoices")
            choices.open()
            compare(choices.itemAt(0).text, "✓ Auto")
            choices.close()
        }

        // Paused, the live indicator shows the delay; End or a press on it is "Retour au direct".
        function test_liveIndicator_data() {
            return [{tag: "the End key", key: true}, {tag: "pressing it", key: false}]
        }
        function test_liveIndicator(data) {
            visit({})
            tryVerify(() => findChild(view, "liveIndicator") !== null)
            const indicator = findChild(view, "liveIndicator")
            const video = indicator.parent.video
            tryVerify(() => video.live, 20000)
            compare(indicator.text, "● Direct")
            compare(indicator.Accessible.name, "Retour au direct")
            compare(indicator.Accessible.description, "En direct")
            video.togglePause()
            tryVerify(() => indicator.text.startsWith("−0:0"), 15000)
            verify(indicator.Accessible.description.endsWith(" derrière le direct"), indicator.Accessible.description)
            if (data.key) {
                keyClick(Qt.Key_End)
            } else {
                tryVerify(() => settled())
                mouseClick(indicator)
            }
            tryCompare(indicator, "text", "● Direct", 20000)
            tryVerify(() => !video.paused && video.live && video.behind < 1, 20000)
        }

        // At the window's smallest (960×560, the sidebar beside the page) every control of the
        // player's bar lies inside the bar, beside the chat, and keeps its name.
        function test_controlBarFitsTheSmallestWindow() {
            window.width = Theme.minWindowWidth - Theme.sidebarWidth
            window.height = Theme.minWindowHeight
            const back = () => {
                window.width = 1100
                window.height = 700
            }
            visit({})
            tryVerify(() => findChild(view, "controlBar") !== null)
            const bar = findChild(view, "controlBar")
            tryVerify(() => settled())
            const names = []
            const row = findChild(bar, "controlRow")
            for (let i = 0; i < row.children.length; ++i) {
                const control = row.children[i]
                if (!control.visible || control.width === 0)
                    continue
                const at = control.mapToItem(bar, 0, 0)
                if (at.x < 0 || at.x + control.width > bar.width) {
                    const out = control.objectName + " from " + at.x + " to " + (at.x + control.width)
                              + ", out of a bar " + bar.width + " wide"
                    back()
                    fail(out)
                }
                if (control.Accessible.name)
                    names.push(control.Accessible.name)
            }
            back()
            compare(names, ["Pause", "Couper le son", "Volume", "Incrustation", "Plein écran"])
        }
    }
}

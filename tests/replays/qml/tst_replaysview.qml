// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Velmora.Replays
import Velmora.Test
import "../../support/qml/Shown.js" as Shown

Item {
    id: window
    width: 1100
    height: 760

    Component {
        id: replaysView
        ReplaysView {
            anchors.fill: parent
        }
    }
    Component {
        id: recordingsView
        RecordingsView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "ReplayScreens"
        when: windowShown

        property var view: null

        // A fresh visit of a page, with the service's replays and recordings steered from their demo.
        function visit(page, replays, recordings) {
            verify(Service.control("/_dev/replays", JSON.stringify(Object.assign({reset: true}, replays))))
            verify(Service.control("/_dev/recordings", JSON.stringify(Object.assign({reset: true}, recordings))))
            view = createTemporaryObject(page, window)
        }
        function shown(text) {
            return Shown.shown(view, text)
        }
        function settled() {
            return Shown.settled(view, item => isPolishScheduled(item))
        }
        function click(text) {
            tryVerify(() => shown(text) !== null && settled(), 5000, text)
            mouseClick(shown(text))
        }

        function test_catalogueRows() {
            visit(replaysView, {})
            tryVerify(() => shown("Prime du 12/12") !== null)
            verify(shown("🎟️ Replays gratuits restants aujourd'hui : 2 sur 3"))
            verify(shown("Gratuit dans 1 min, tout de suite en VIP"))
            verify(shown("Retiré à la demande de la production."))
            verify(shown("En préparation"))
            verify(shown("Décembre 2026")) // two months: their chips
            // The button's text doubles "&" (a lone one marks a shortcut key); its name does not.
            compare(shown("🏆 Best of && bonus").Accessible.name, "🏆 Best of & bonus")
            click("L'épisode retiré") // gone: nothing happens
            tryVerify(() => settled())
            verify(shown("‹ Replays") === null)
            click("📺 Quotidienne")
            tryVerify(() => shown("Quotidienne du 12/12") !== null)
            verify(shown("Décembre 2026") === null) // one month: no chips
        }

        function test_watchThenResume() {
            visit(replaysView, {premium: true})
            click("Prime du 12/12")
            tryVerify(() => shown("‹ Replays") !== null)
            tryVerify(() => findChild(view, "meta").text === "HD")
            const stage = findChild(view, "stage")
            tryVerify(() => stage.item && stage.item.video && stage.item.video.position > 5.5, 20000)
            click("‹ Replays")
            tryVerify(() => shown("▶ Reprendre") !== null) // the list loaded again
        }

        // The controls give the elapsed and total times; at the end they show the stopped state,
        // the stage says the replay is over and offers it again.
        function test_timesAndTheEnd() {
            visit(replaysView, {premium: true})
            click("Le débrief") // 20 s
            const stage = findChild(view, "stage")
            tryVerify(() => stage.item && stage.item.video && stage.item.video.position > 0.5, 20000)
            compare(findChild(view, "total").text, "0:20")
            verify(/^0:0\d$/.test(findChild(view, "elapsed").text), findChild(view, "elapsed").text)
            const bar = findChild(view, "controlBar")
            compare(bar.clock(3725), "1:02:05")
            compare(bar.clock(59.9), "0:59")
            compare(findChild(view, "playPause").text, "Pause")
            stage.item.video.seek(18)
            tryVerify(() => shown("Replay terminé") !== null, 15000)
            compare(findChild(view, "playPause").text, "Lecture")
            verify(shown("Retour aux replays"))
            click("↺ Revoir")
            tryVerify(() => shown("Replay terminé") === null)
            tryVerify(() => findChild(view, "playPause").text === "Pause" && stage.item.video.position > 0.5, 10000)
            verify(stage.item.video.position < 5)
        }

        function test_countdown() {
            visit(replaysView, {ads: null, wait: 3})
            click("Prime du 12/12")
            tryVerify(() => shown("Accès gratuit dans 3 s") !== null)
            tryVerify(() => shown("Accès gratuit dans 2 s") !== null)
            tryVerify(() => shown("Accès gratuit dans 1 s") !== null)
            tryVerify(() => findChild(view, "meta").text === "480p · 1 replay(s) gratuit(s) restant(s) aujourd'hui", 8000)
        }

        function test_failure() {
            visit(replaysView, {ads: null, refuse: {start: "cooldown"}})
            click("Prime du 12/12")
            tryVerify(() => shown("⚠️ Patiente encore un peu avant d'ouvrir un autre replay gratuit.") !== null)
            click("Retour aux replays")
            tryVerify(() => shown("Prime du 12/12") !== null)
        }

        function test_preroll() {
            visit(replaysView, {wait: 0})
            click("Prime du 12/12")
            tryVerify(() => shown("👑 Zéro pub en replay avec VIP") !== null) // the ad break's VIP button
        }

        function test_recordings() {
            visit(recordingsView, {}, {})
            tryVerify(() => shown("🎟️ Places restantes : 3 sur 5") !== null)
            verify(shown("Mes enregistrements"))
            verify(shown("Rattraper (2 restant(s))"))
            verify(shown("Session perdue") === null) // a failed recording
            verify(shown("Enregistrer").enabled)
            click("▶ Regarder")
            tryVerify(() => shown("‹ Enregistrements") !== null)
            tryVerify(() => findChild(view, "meta").text === "480p")
            click("‹ Enregistrements")
            tryVerify(() => shown("🎟️ Places restantes : 3 sur 5") !== null)
        }

        function test_recordingsActions() {
            visit(recordingsView, {}, {})
            click("Récupérer")
            tryVerify(() => shown("Enregistrement récupéré.") !== null)
            tryVerify(() => shown("Rattraper (1 restant(s))") !== null)
        }

        function test_recordingsStates_data() {
            return [
                {tag: "switched off", recordings: {enabled: false},
                 shows: "Les enregistrements sont désactivés pour le moment.", canBook: undefined},
                {tag: "no quota", recordings: {quota: null}, shows: "🎟️ Places restantes : 0 sur 0", canBook: false},
                {tag: "negative places", recordings: {quota: {remaining: -1, quota: 2}},
                 shows: "🎟️ Places restantes : -1 sur 2", canBook: true},
            ]
        }
        function test_recordingsStates(data) {
            visit(recordingsView, {}, data.recordings)
            tryVerify(() => shown(data.shows) !== null)
            if (data.canBook === undefined)
                verify(shown("Enregistrer") === null)
            else
                compare(shown("Enregistrer").enabled, data.canBook)
        }
    }
}

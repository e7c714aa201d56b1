// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Replays

// The recordings page: places left, the last action's message, the member's recordings, the ones
// that can still be recovered and the slots of the live stream to book. A ready recording plays in
// the replay player in place of the page, which loads again on return.
Item {
    id: view

    signal openWeb(string path, string title)

    property var playing: null // {vid, label, recording} while a recording plays

    RecordingsModel {
        id: recs
    }

    Loader {
        anchors.fill: parent
        sourceComponent: view.playing ? player : page
    }

    Component {
        id: player
        ReplayPlayer {
            vid: view.playing ? view.playing.vid : ""
            label: view.playing ? view.playing.label : ""
            recording: true
            onBack: view.playing = null
            onOpenWeb: (path, title) => view.openWeb(path, title)
        }
    }

    // One entry: a title, a second line, and its buttons on the right.
    component Entry: Rectangle {
        id: entry
        property string title
        property string sub
        default property alias actions: actionRow.data
        Layout.fillWidth: true
        implicitHeight: Math.max(lines.implicitHeight, actionRow.implicitHeight) + Theme.wide * 2
        radius: Theme.cardRadius
        color: Theme.card
        ColumnLayout {
            id: lines
            anchors.left: parent.left
            anchors.right: actionRow.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: Theme.wide
            spacing: 2
            Label {
                text: entry.title
                font.pixelSize: Theme.headlineSize
                font.bold: true
            }
            Label {
                text: entry.sub
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.rightMargin: Theme.wide
            spacing: Theme.gap
        }
    }

    component Heading: Label {
        Layout.topMargin: Theme.margin
        font.pixelSize: Theme.sectionSize
        font.bold: true
    }

    Component {
        id: page
        ScrollView {
            id: scroll
            contentWidth: availableWidth
            Component.onCompleted: recs.load() // each time the page is shown
            FocusInView {
                flickable: scroll.contentItem as Flickable
            }

            ColumnLayout {
                width: scroll.availableWidth - Theme.pagePadding * 2
                x: Theme.pagePadding
                y: Theme.pagePadding
                spacing: Theme.gap

                Label {
                    text: "📼 Enregistrements"
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: "Programme le Live 24/24 et regarde-le plus tard. Prime et Quotidienne sont déjà dans les Replays."
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                }
                LoadNotice {
                    Layout.fillWidth: true
                    load: recs.listLoad
                    onRetry: recs.load()
                }
                Label {
                    visible: recs.loaded && !recs.enabled
                    text: "Les enregistrements sont désactivés pour le moment."
                    color: Theme.secondary
                }
                ColumnLayout {
                    visible: recs.loaded && recs.enabled
                    Layout.fillWidth: true
                    spacing: Theme.gap

                    Label {
                        objectName: "places"
                        text: recs.places
                        font.bold: true
                        color: Theme.notice
                    }
                    Label {
                        objectName: "status"
                        visible: recs.status !== ""
                        text: recs.status
                        font.pixelSize: Theme.captionSize
                        color: Theme.notice
                    }
                    Heading {
                        text: "Mes enregistrements"
                    }
                    Label {
                        visible: mineRepeater.count === 0
                        text: "Rien pour l'instant. Choisis un créneau ci-dessous."
                        color: Theme.secondary
                    }
                    Repeater {
                        id: mineRepeater
                        model: recs.mine
                        Entry {
                            id: mine
                            required property int index
                            required title
                            required sub
                            required property bool watchable
                            required property bool leaving
                            Button {
                                visible: mine.watchable
                                text: "▶ Regarder"
                                Accessible.name: text + " " + mine.title
                                highlighted: true
                                onClicked: view.playing = recs.watch(mine.index)
                            }
                            Button {
                                visible: !mine.leaving
                                text: "Retirer"
                                Accessible.name: text + " " + mine.title
                                onClicked: recs.cancel(mine.index)
                            }
                            Button {
                                visible: mine.leaving
                                text: "Annuler"
                                Accessible.name: "Annuler le retrait de " + mine.title
                                onClicked: recs.keep()
                            }
                        }
                    }
                    Heading {
                        visible: recoverRepeater.count > 0
                        text: recs.catchUp
                    }
                    Repeater {
                        id: recoverRepeater
                        model: recs.recoverable
                        Entry {
                            id: recoverable
                            required property int index
                            required title
                            required sub
                            Button {
                                text: "Récupérer"
                                Accessible.name: text + " " + recoverable.title
                                onClicked: recs.recover(recoverable.index)
                            }
                        }
                    }
                    Heading {
                        text: "Programmer un créneau"
                    }
                    Repeater {
                        model: recs.slots
                        Entry {
                            id: slot
                            required property int index
                            required title
                            required sub
                            required property bool booked
                            Button {
                                text: slot.booked ? "🕒 Déjà programmé" : "Enregistrer"
                                Accessible.name: text + " " + slot.title
                                highlighted: !slot.booked
                                enabled: recs.canBook && !slot.booked
                                onClicked: recs.book(slot.index)
                            }
                        }
                    }
                    Item {
                        implicitHeight: Theme.pagePadding
                    }
                }
            }
        }
    }
}

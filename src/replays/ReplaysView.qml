// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Replays

// The replays page: the catalogue by programme and month, the free replays left today, one row per
// replay; a playable row opens the player in place of the list, which loads again on return.
Item {
    id: view

    signal openWeb(string path, string title)

    // The row being played ({vid, label, recording}), or null for the list.
    property var playing: null

    ReplayCatalogue {
        id: catalogue
    }

    Loader {
        anchors.fill: parent
        sourceComponent: view.playing ? player : list
    }

    Component {
        id: player
        ReplayPlayer {
            vid: view.playing ? view.playing.vid : ""
            label: view.playing ? view.playing.label : ""
            recording: false
            onBack: view.playing = null
            onOpenWeb: (path, title) => view.openWeb(path, title)
        }
    }

    Component {
        id: list
        ListView {
            id: listView
            objectName: "replayList"
            clip: true
            spacing: Theme.gap
            topMargin: Theme.pagePadding
            bottomMargin: Theme.pagePadding
            leftMargin: Theme.pagePadding
            rightMargin: Theme.pagePadding
            model: catalogue
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            Component.onCompleted: catalogue.load() // each time the list is shown

            header: ColumnLayout {
                width: listView.width - Theme.pagePadding * 2
                spacing: Theme.gap
                Label {
                    text: "Replays"
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                }
                BusyIndicator {
                    visible: catalogue.waiting
                    running: visible
                }
                Label {
                    visible: catalogue.failed
                    text: "Impossible de charger les replays. Vérifie ta connexion."
                    color: Theme.secondary
                }
                Button {
                    visible: catalogue.failed
                    text: "Réessayer"
                    onClicked: catalogue.load()
                }
                ChipRow {
                    objectName: "programmes"
                    chips: catalogue.programmes
                    onPicked: key => catalogue.chooseProgramme(key)
                }
                ChipRow {
                    objectName: "months"
                    visible: catalogue.months.count > 0
                    chips: catalogue.months
                    onPicked: key => catalogue.chooseMonth(key)
                }
                Label {
                    objectName: "allowance"
                    visible: text !== ""
                    text: catalogue.allowance
                    font.pixelSize: Theme.captionSize
                    color: Theme.notice
                }
                Item {
                    implicitHeight: Theme.tight
                }
            }

            delegate: ListButton {
                id: row
                required property int index
                required property string label
                required property string detail
                required property string status
                required property int tone
                required property bool resumable

                Accessible.name: row.label + ", " + row.detail
                width: listView.width - Theme.pagePadding * 2
                padding: Theme.wide
                background: Rectangle {
                    radius: Theme.cardRadius
                    color: Theme.card
                    border.width: row.visualFocus ? Theme.focusRing : 0
                    border.color: Theme.accent
                }
                contentItem: ColumnLayout {
                    spacing: 2
                    Label {
                        text: row.label
                        font.pixelSize: Theme.headlineSize
                        font.bold: true
                    }
                    Label {
                        text: row.detail
                        font.pixelSize: Theme.captionSize
                        color: Theme.secondary
                    }
                    Label {
                        visible: row.status !== ""
                        text: row.status
                        font.pixelSize: Theme.captionSize
                        color: row.tone === ReplayCatalogue.Alert ? Theme.danger : Theme.notice
                    }
                    Label {
                        visible: row.resumable
                        text: "▶ Reprendre"
                        font.pixelSize: Theme.captionSize
                        color: Theme.accent
                    }
                }
                onClicked: {
                    const item = catalogue.playable(row.index)
                    if (item.vid !== undefined)
                        view.playing = item
                }
            }
        }
    }
}

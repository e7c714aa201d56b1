// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App
import Velmora.Member

// The tickets page: the member's tickets on the left; on the right the chosen one, the form of a
// new one or a placeholder.
Item {
    id: view

    // The ticket shown on the right, 0 for none; creating: the form of a new one is shown instead.
    property int openId: 0
    property bool creating: false

    TicketsModel {
        id: ticketsModel
        open: view.openId // qmllint disable type
        onCreated: newId => {
            view.creating = false
            view.openId = newId
            ticketsModel.reload()
        }
    }
    Component.onCompleted: {
        ticketsModel.start()
        takeWanted()
    }
    Component.onDestruction: ticketsModel.stop()

    // A clicked desktop notification opens its ticket.
    function takeWanted() {
        if (UnreadCounts.wantedTicket <= 0) // qmllint disable type
            return
        view.creating = false
        view.openId = UnreadCounts.wantedTicket
        UnreadCounts.clearWanted()
    }
    Connections {
        target: UnreadCounts
        function onWantedChanged() { view.takeWanted() }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: Theme.ticketColumn
            Layout.maximumWidth: Theme.ticketColumn
            Layout.fillHeight: true
            Layout.margins: Theme.margin
            spacing: Theme.gap

            Button {
                text: "＋ Nouveau ticket"
                highlighted: true
                onClicked: {
                    view.creating = true
                    view.openId = 0
                }
            }
            LoadNotice {
                Layout.fillWidth: true
                load: ticketsModel.listLoad
                onRetry: ticketsModel.reload()
            }
            Label {
                visible: ticketsModel.loaded && ticketsModel.tickets.count === 0
                text: "Aucun ticket pour l'instant."
                color: Theme.secondary
            }
            ListView {
                objectName: "tickets"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: Theme.gap
                model: ticketsModel.tickets
                ScrollBar.vertical: ScrollBar {}
                delegate: RowButton {
                    id: row
                    required property int ticket
                    required property string title
                    required property string detail
                    Accessible.name: row.title
                    width: ListView.view.width
                    padding: Theme.margin
                    fill: Theme.card
                    corner: Theme.margin
                    onClicked: {
                        view.creating = false
                        view.openId = ticket
                    }
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: row.title
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            text: row.detail
                            font.pixelSize: Theme.captionSize
                            color: Theme.secondary
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.divider
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A one-key list: another ticket builds another detail from scratch.
            Repeater {
                model: view.openId > 0 ? [view.openId] : []
                TicketDetail {
                    required property int modelData
                    width: parent.width
                    height: parent.height
                    ticket: modelData // qmllint disable type
                    onChanged: ticketsModel.reload()
                    onStatusLabelChanged: {
                        ticketsModel.follow(modelData, statusLabel)
                        UnreadCounts.ticketSeen(modelData) // qmllint disable type
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: view.openId === 0 && view.creating
                sourceComponent: NewTicket {
                    tickets: ticketsModel
                }
            }
            Message {
                anchors.fill: parent
                visible: view.openId === 0 && !view.creating
                title: "Choisis un ticket"
            }
        }
    }
}

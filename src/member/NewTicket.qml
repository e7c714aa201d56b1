// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Member

// The form of a new ticket: category, subject, message, the member concerned, photos.
Item {
    id: form

    required property TicketsModel tickets

    PhotoChoice {
        id: photos
    }
    Connections {
        target: form.tickets
        function onFailed(error) { photos.error = error }
    }

    FocusInView {
        flickable: scroll.contentItem as Flickable
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: Theme.panelPadding
            y: Theme.panelPadding
            width: scroll.availableWidth - 2 * Theme.panelPadding
            spacing: Theme.gap

            Label {
                text: "Nouveau ticket"
                font.bold: true
                font.pixelSize: Theme.titleSize
            }
            RowLayout {
                Label {
                    text: "Sujet"
                }
                ComboBox {
                    id: cat
                    objectName: "cat"
                    Layout.preferredWidth: Theme.ticketColumn - 60
                    model: form.tickets.cats
                    textRole: "text"
                    valueRole: "key"
                    // "site" until the member picks another; it stays chosen when no category has
                    // that key, and shows once the categories arrive.
                    property string key: "site"
                    currentIndex: form.tickets.cats.count > 0 ? form.tickets.catIndex(key) : -1
                    onActivated: key = currentValue
                }
            }
            TextField {
                id: subject
                objectName: "subject"
                Accessible.name: placeholderText
                Layout.fillWidth: true
                placeholderText: "Le problème en une phrase"
            }
            Label {
                text: "Ton message"
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
            MessageArea {
                id: body
                objectName: "body"
                // Named by the caption above it, which a screen reader does not link to it.
                Accessible.name: "Ton message"
                Layout.fillWidth: true
                Layout.minimumHeight: 140
            }
            TextField {
                id: target
                Layout.fillWidth: true
                placeholderText: "Pseudo concerné (si tu signales un membre)"
                Accessible.name: placeholderText
            }
            PhotoPicker {
                Layout.fillWidth: true
                choice: photos
            }
            ErrorLine {
                Layout.fillWidth: true
                text: photos.error
            }
            RowLayout {
                Button {
                    text: "Envoyer au support"
                    highlighted: true
                    onClicked: form.tickets.create(cat.key, subject.text, body.text, target.text, photos.files)
                }
                BusyIndicator {
                    visible: form.tickets.sending
                    running: visible
                    implicitWidth: Theme.smallSpinner
                    implicitHeight: Theme.smallSpinner
                }
            }
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Member

// One ticket: its exchange with the staff, photos included, and the member's answer while the
// ticket takes one.
Item { // qmllint disable alias
    id: detail

    property alias ticket: ticketModel.ticket
    // The status the ticket's latest answer shows.
    readonly property alias statusLabel: ticketModel.statusLabel
    // An answer went and the ticket was loaded again, or a message came in: the list may have
    // changed too.
    signal changed()

    TicketModel {
        id: ticketModel
        onSent: {
            answer.text = ""
            photos.clear()
        }
        onReplied: detail.changed()
        onGrew: detail.changed()
        onFailed: error => photos.error = error
    }
    Component.onCompleted: ticketModel.start()
    Component.onDestruction: ticketModel.stop()

    PhotoViewer {
        id: viewer
    }

    PhotoChoice {
        id: photos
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
                Layout.fillWidth: true
                text: ticketModel.title
                font.bold: true
                font.pixelSize: Theme.titleSize
                wrapMode: Text.Wrap
            }
            Label {
                text: ticketModel.statusLabel
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
            Repeater {
                model: ticketModel.msgs
                Rectangle {
                    id: block
                    required property bool staff
                    required property string header
                    required property string body
                    required property var photos
                    Layout.fillWidth: true
                    implicitHeight: lines.implicitHeight + 2 * Theme.margin
                    radius: Theme.margin
                    color: staff ? Theme.staffFill : Theme.card
                    // A screen reader reads who, when and what (a text to copy has no name); the
                    // photos stay its own controls.
                    Accessible.role: Accessible.ListItem
                    Accessible.name: block.header + " : " + block.body
                    ColumnLayout {
                        id: lines
                        x: Theme.margin
                        y: Theme.margin
                        width: block.width - 2 * Theme.margin
                        spacing: Theme.small
                        Label {
                            text: block.header
                            font.pixelSize: Theme.captionSize
                            color: Theme.secondary
                            Accessible.ignored: true
                        }
                        TextEdit {
                            Layout.fillWidth: true
                            text: block.body
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            font.pixelSize: Theme.bodySize
                        }
                        Row {
                            visible: block.photos.length > 0
                            spacing: Theme.gap
                            Repeater {
                                model: block.photos
                                // Opens the full picture in the window, by mouse, keyboard or
                                // screen reader alike.
                                AbstractButton {
                                    id: photo
                                    required property string modelData
                                    required property int index
                                    width: Theme.thumbnail
                                    height: Theme.thumbnail
                                    focusPolicy: Qt.StrongFocus
                                    Accessible.name: "Photo " + (index + 1)
                                    Keys.onReturnPressed: clicked()
                                    Keys.onEnterPressed: clicked()
                                    onClicked: viewer.show(modelData, Accessible.name)
                                    HoverHandler {
                                        cursorShape: Qt.PointingHandCursor
                                    }
                                    contentItem: Item { // qmllint disable deferred-property-id
                                        Image {
                                            id: thumb
                                            objectName: "thumbnail"
                                            anchors.fill: parent
                                            source: photo.modelData
                                            asynchronous: true
                                            fillMode: Image.PreserveAspectCrop
                                            clip: true
                                        }
                                        BusyIndicator {
                                            anchors.centerIn: parent
                                            running: thumb.status === Image.Loading
                                        }
                                    }
                                    background: Rectangle {
                                        color: Theme.clear
                                        radius: Theme.smallRadius
                                        border.width: photo.visualFocus ? Theme.focusRing : 0
                                        border.color: Theme.accent
                                    }
                                }
                            }
                        }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: ticketModel.canReply
                spacing: Theme.gap
                Label {
                    text: "Ta réponse"
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondary
                }
                MessageArea {
                    id: answer
                    objectName: "answer"
                    // Named by the caption above it, which a screen reader does not link to it.
                    Accessible.name: "Ta réponse"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 90
                }
                PhotoPicker {
                    Layout.fillWidth: true
                    choice: photos
                }
                ErrorLine {
                    Layout.fillWidth: true
                    text: photos.error
                }
                Button {
                    text: "Répondre"
                    highlighted: true
                    onClicked: ticketModel.reply(answer.text, photos.files)
                }
            }
            Label {
                visible: !ticketModel.canReply && ticketModel.closed
                text: "✅ Résolu."
                color: Theme.secondary
            }
        }
    }
}

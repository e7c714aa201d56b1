// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Member

// One ticket: its exchange with the staff, photos included, and the member's answer while the
// ticket takes one.
Item {
    id: detail

    property alias ticket: ticketModel.ticket
    // The status the ticket's latest answer shows.
    readonly property alias statusLabel: ticketModel.statusLabel
    // An answer went and the ticket was loaded again: the list may have changed too.
    signal changed()

    TicketModel {
        id: ticketModel
        onSent: {
            answer.text = ""
            photos.clear()
        }
        onReplied: detail.changed()
        onFailed: error => photos.error = error
    }
    Component.onCompleted: ticketModel.start()
    Component.onDestruction: ticketModel.stop()

    PhotoChoice {
        id: photos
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
                                Item {
                                    required property string modelData
                                    width: Theme.thumbnail
                                    height: Theme.thumbnail
                                    Image {
                                        id: thumb
                                        objectName: "thumbnail"
                                        anchors.fill: parent
                                        source: modelData
                                        asynchronous: true
                                        fillMode: Image.PreserveAspectCrop
                                        clip: true
                                    }
                                    BusyIndicator {
                                        anchors.centerIn: parent
                                        running: thumb.status === Image.Loading
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: Qt.openUrlExternally(modelData)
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
                TextArea {
                    id: answer
                    objectName: "answer"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 90
                    wrapMode: TextEdit.Wrap
                    background: Rectangle {
                        color: Theme.base
                        border.color: Theme.fieldBorder
                        border.width: 1
                        radius: Theme.smallRadius
                    }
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

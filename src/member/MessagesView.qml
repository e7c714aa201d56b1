// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App
import Velmora.Member

// The messages page: on the left, writing to a pseudonym, the friends panel's button and the
// conversations; on the right, the chosen conversation, the friends panel or a placeholder.
Item {
    id: view

    MessagesModel {
        id: messages
        onOpened: toField.text = ""
        // The sidebar's count follows what the member reads here.
        onUnreadChanged: UnreadCounts.setMessagesOnPage(unread)
    }
    Component.onCompleted: {
        messages.start()
        takeWanted()
    }
    Component.onDestruction: messages.stop()

    // A clicked desktop notification opens its conversation.
    function takeWanted() {
        if (UnreadCounts.wantedConv <= 0) // qmllint disable type
            return
        messages.select(UnreadCounts.wantedConv, UnreadCounts.wantedName)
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
            Layout.preferredWidth: Theme.listColumn
            Layout.maximumWidth: Theme.listColumn
            Layout.fillHeight: true
            Layout.margins: Theme.margin
            spacing: Theme.gap

            RowLayout {
                TextField {
                    id: toField
                    objectName: "toField"
                    Layout.fillWidth: true
                    placeholderText: "Écrire à un pseudo"
                    Accessible.name: placeholderText
                    onAccepted: messages.write(text)
                }
                Button {
                    text: "✉️"
                    onClicked: messages.write(toField.text)
                }
            }
            Button {
                text: "👥 Mes amis"
                onClicked: messages.showFriends()
            }
            Caption {
                Layout.fillWidth: true
                text: messages.note
            }
            ListView {
                objectName: "convs"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: messages.convs
                ScrollBar.vertical: ScrollBar {}
                delegate: ListButton {
                    id: row
                    required property var conv
                    required property string name
                    required property string avatar
                    required property string title
                    required property string preview
                    Accessible.name: row.title
                    width: ListView.view.width
                    padding: Theme.small
                    onClicked: messages.select(conv, name)
                    contentItem: RowLayout {
                        spacing: Theme.gap
                        Avatar {
                            url: row.avatar
                            name: row.name
                            size: 36
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: row.title
                                font.bold: true
                            }
                            Label {
                                Layout.fillWidth: true
                                text: row.preview
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.captionSize
                                color: Theme.secondary
                            }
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
            // A one-key list: another key builds another thread with an empty state.
            Repeater {
                model: messages.selected ? [messages.threadKey] : []
                ThreadView {
                    width: parent.width
                    height: parent.height
                    conv: messages.conv // qmllint disable type
                    name: messages.name
                }
            }
            Loader {
                anchors.fill: parent
                active: !messages.selected && messages.friends
                sourceComponent: FriendsView {
                    onWrite: name => messages.write(name)
                }
            }
            Message {
                anchors.fill: parent
                visible: !messages.selected && !messages.friends
                title: "Choisis une conversation"
            }
        }
    }
}

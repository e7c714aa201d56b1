// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Member

// The friends panel: the count, a friend request by pseudonym, the requests received, the friends.
// Writing to a friend is the messages screen's: `write` hands it the friend's pseudonym.
Item {
    id: panel

    signal write(string name)

    FriendsModel {
        id: friendsModel
    }
    Component.onCompleted: friendsModel.start()
    Component.onDestruction: friendsModel.stop()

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
                text: "Amis (" + friendsModel.count + "/" + friendsModel.limit + ")"
                font.bold: true
                font.pixelSize: Theme.titleSize
            }
            RowLayout {
                TextField {
                    id: addField
                    objectName: "addField"
                    Layout.preferredWidth: 240
                    placeholderText: "Ajouter un ami (pseudo)"
                    Accessible.name: placeholderText
                    onAccepted: add()
                    function add() {
                        const pseudo = text
                        text = ""
                        friendsModel.add(pseudo)
                    }
                }
                Button {
                    text: "＋ Ajouter"
                    onClicked: addField.add()
                }
            }
            Caption {
                Layout.fillWidth: true
                text: friendsModel.status
            }
            LoadNotice {
                Layout.fillWidth: true
                load: friendsModel.listLoad
                onRetry: friendsModel.start()
            }
            Label {
                visible: friendsModel.requests.count > 0
                text: "Demandes reçues"
                font.bold: true
                font.pixelSize: Theme.headlineSize
            }
            Repeater {
                model: friendsModel.requests
                RowLayout {
                    required property string uid
                    required property string name
                    required property string avatar
                    spacing: Theme.gap
                    Avatar {
                        url: avatar
                        name: parent.name
                        size: 36
                    }
                    Label {
                        text: name
                        font.bold: true
                    }
                    Button {
                        text: "Accepter"
                        Accessible.name: "Accepter la demande de " + name
                        onClicked: friendsModel.accept(uid)
                    }
                    Button {
                        text: "✕"
                        Accessible.name: "Refuser la demande de " + name
                        onClicked: friendsModel.decline(uid)
                    }
                }
            }
            Label {
                Layout.topMargin: Theme.gap
                text: "Mes amis"
                font.bold: true
                font.pixelSize: Theme.headlineSize
            }
            Repeater {
                model: friendsModel.friends
                RowLayout {
                    required property string name
                    required property string avatar
                    required property bool online
                    spacing: Theme.gap
                    Avatar {
                        url: avatar
                        name: parent.name
                        size: 36
                    }
                    Label {
                        text: (online ? "🟢 " : "") + name
                        font.bold: true
                    }
                    Button {
                        text: "✉️ Écrire"
                        Accessible.name: text + " à " + name
                        onClicked: panel.write(name)
                    }
                }
            }
        }
    }
}

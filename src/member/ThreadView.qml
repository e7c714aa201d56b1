// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Net
import Velmora.Ui
import Velmora.App
import Velmora.Member

// One conversation: its header with block and report, the messages as bubbles (the member's on
// the right) following the newest, the last action's result, and the composer.
Item { // qmllint disable alias
    id: view

    property alias conv: thread.conv
    property alias name: thread.name

    ThreadModel {
        id: thread
        onSent: composer.text = ""
    }
    Component.onCompleted: thread.start()
    Component.onDestruction: thread.stop()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: Theme.wide
            Label {
                text: thread.name
                font.bold: true
                font.pixelSize: Theme.headlineSize
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                text: thread.blocked ? "🚫 Bloqué" : "🚫 Bloquer"
                enabled: !thread.blocked
                onClicked: thread.block()
            }
            Button {
                text: "⚠️ Signaler"
                onClicked: thread.report()
            }
        }

        // Blocked here, unblocked only on the site: the member space opens in the sheet.
        RowLayout {
            visible: thread.blocked
            Layout.leftMargin: Theme.wide
            Layout.rightMargin: Theme.wide
            Label {
                Layout.fillWidth: true
                text: "Conversation bloquée. Tu peux débloquer " + thread.name + " depuis ton espace membre sur le site."
                wrapMode: Text.Wrap
                color: Theme.secondary
            }
            Button {
                text: "👤 Mon espace membre"
                onClicked: AppState.openWeb(WebPages.account, "Mon espace", false)
            }
        }

        ListView {
            id: list
            objectName: "messages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 5
            topMargin: Theme.wide
            bottomMargin: Theme.wide
            model: thread.msgs
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            onCountChanged: Qt.callLater(list.positionViewAtEnd) // qmllint disable type
            Accessible.role: Accessible.List
            Accessible.name: "Messages avec " + thread.name
            // A screen reader reads each message as who, when, what (a text to copy has no name).
            delegate: Item {
                id: row
                required property bool mine
                required property string text
                required property string when
                width: ListView.view.width
                height: bubble.height
                Accessible.role: Accessible.ListItem
                Accessible.name: (row.mine ? "Toi" : thread.name) + ", " + row.when + " : " + row.text
                Rectangle {
                    id: bubble
                    x: row.mine ? row.width - width - Theme.wide : Theme.wide
                    width: Math.min(Math.max(body.implicitWidth, stamp.implicitWidth),
                                    row.width - 2 * Theme.wide - 80) + 18
                    height: lines.implicitHeight + 18
                    radius: Theme.bubbleRadius
                    color: row.mine ? Theme.mineBubble : Theme.otherBubble
                    Column {
                        id: lines
                        x: 9
                        y: 9
                        width: bubble.width - 18
                        spacing: 2
                        TextEdit {
                            id: body
                            width: parent.width
                            text: row.text
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            font.pixelSize: Theme.bodySize
                        }
                        Label {
                            id: stamp
                            text: row.when
                            font.pixelSize: Theme.captionSize - 1
                            color: Theme.secondary
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        Caption {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.wide
            text: thread.status
        }

        RowLayout {
            Layout.margins: Theme.margin
            TextField {
                id: composer
                objectName: "composer"
                Layout.fillWidth: true
                placeholderText: "Ton message…"
                Accessible.name: placeholderText
                onAccepted: thread.send(text)
            }
            BusyIndicator {
                visible: thread.sending
                running: visible
                implicitWidth: Theme.smallSpinner
                implicitHeight: Theme.smallSpinner
            }
            Button {
                text: "➤"
                onClicked: thread.send(composer.text)
            }
        }
    }
}

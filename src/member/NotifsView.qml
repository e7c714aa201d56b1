// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App
import Velmora.Member

// The notifications page: loaded each time it is shown; a click leads where the notification says.
Item {
    id: view

    // Site pages and other sidebar pages are the window's to open ("replays": the page's raw name).
    signal openWeb(string path, string title)
    signal showPage(string page)

    NotifsModel {
        id: notifs
        onShowTicket: ticket => UnreadCounts.wantTicket(ticket) // qmllint disable type
        onShowPage: page => view.showPage(page)
        onOpenWeb: (path, title) => view.openWeb(path, title)
        onOpenExternally: url => Qt.openUrlExternally(url)
    }
    Component.onCompleted: notifs.start()
    Component.onDestruction: notifs.stop()

    ListView {
        id: list
        objectName: "notifs"
        anchors.fill: parent
        anchors.margins: 20
        spacing: Theme.gap
        model: notifs.items
        ScrollBar.vertical: ScrollBar {}
        header: ColumnLayout {
            width: list.width
            spacing: Theme.gap
            Label {
                Layout.bottomMargin: Theme.gap
                text: "Notifications"
                font.bold: true
                font.pixelSize: Theme.titleSize + 6
            }
            LoadNotice {
                Layout.fillWidth: true
                load: notifs.listLoad
                onRetry: notifs.start()
            }
            Label {
                Layout.bottomMargin: Theme.gap
                visible: notifs.loaded && list.count === 0
                text: "Rien de neuf pour le moment."
                color: Theme.secondary
            }
        }
        delegate: RowButton {
            id: row
            required property string line
            required property string when
            required property string href
            Accessible.name: row.line
            width: ListView.view.width
            padding: Theme.margin
            fill: Theme.card
            corner: Theme.margin
            onClicked: notifs.open(href)
            contentItem: ColumnLayout {
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: row.line
                    wrapMode: Text.Wrap
                }
                Label {
                    text: row.when
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondary
                }
            }
        }
    }
}

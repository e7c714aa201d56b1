// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Net
import Velmora.Ui
import Velmora.App

// The page list on the left, with the update and VIP offers.
Rectangle {
    id: sidebar

    implicitWidth: Theme.sidebarWidth
    color: Theme.sidebar

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.wide
        spacing: Theme.small

        Label {
            Layout.bottomMargin: Theme.wide
            text: "Velmora"
            font.bold: true
            font.pixelSize: Theme.appTitleSize
            color: Theme.brand
        }
        Button {
            objectName: "update"
            Layout.bottomMargin: Theme.gap
            visible: AppState.hasUpdate
            text: "🔄 Nouvelle version"
            highlighted: true
            onClicked: AppState.openDownloadPage()
        }
        Repeater {
            model: AppState.pages
            // The row's roles come as `model`: a button has an `icon` of its own.
            delegate: ListButton {
                id: row
                objectName: "page" + model.page
                Accessible.name: model.label + pageName.spoken
                Layout.fillWidth: true
                topPadding: Theme.cosy
                bottomPadding: Theme.cosy
                leftPadding: Theme.gap
                rightPadding: Theme.gap
                text: model.icon + "  " + model.label
                contentItem: PageName { // qmllint disable deferred-property-id
                    id: pageName
                    page: model.page
                    text: row.text
                    font: row.font
                    color: row.palette.text
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: AppState.page === model.page ? Theme.selection : Theme.clear
                    border.width: row.visualFocus ? Theme.focusRing : 0
                    border.color: Theme.accent
                }
                onClicked: AppState.page = model.page
                // The shown page's row has the keyboard when the pages appear, and shows it by its ring.
                Component.onCompleted: {
                    if (AppState.page === model.page)
                        forceActiveFocus(Qt.TabFocusReason)
                }
            }
        }
        Button {
            id: vipOffer
            objectName: "vip"
            Layout.topMargin: Theme.loose
            visible: !AppState.vip
            text: "👑 Passer VIP"
            palette.buttonText: Theme.vipText
            // Its own colour hid the style's focus frame: the ring is drawn here.
            background: Rectangle {
                radius: Theme.smallRadius
                color: vipOffer.down ? Qt.darker(Theme.vip, 1.1) : Theme.vip
                border.width: vipOffer.visualFocus ? Theme.focusRing : 0
                border.color: Theme.accent
            }
            onClicked: AppState.openWeb(WebPages.subscribe, "Devenir VIP", false)
        }
        Item {
            Layout.fillHeight: true
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Net
import Velmora.App

// The page list on the left, with the update and VIP offers.
Rectangle {
    id: sidebar

    implicitWidth: 200
    color: Qt.rgba(0.04, 0.055, 0.13, 1)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4

        Label {
            Layout.bottomMargin: 12
            text: "Velmora"
            font.bold: true
            font.pixelSize: 17
            color: "cyan"
        }
        Button {
            objectName: "update"
            Layout.bottomMargin: 8
            visible: AppState.hasUpdate
            text: "🔄 Nouvelle version"
            highlighted: true
            onClicked: AppState.openDownloadPage()
        }
        Repeater {
            model: AppState.pages
            delegate: ItemDelegate {
                required property var modelData
                objectName: "page" + modelData.page
                Layout.fillWidth: true
                topPadding: 6
                bottomPadding: 6
                leftPadding: 8
                rightPadding: 8
                text: modelData.text
                background: Rectangle {
                    radius: 8
                    color: AppState.page === modelData.page ? Qt.rgba(0, 1, 1, 0.18) : "transparent"
                }
                onClicked: AppState.page = modelData.page
            }
        }
        Button {
            objectName: "vip"
            Layout.topMargin: 14
            visible: !AppState.vip
            text: "👑 Passer VIP"
            palette.button: "gold"
            palette.buttonText: "black"
            onClicked: AppState.openWeb(WebPages.subscribe, "Devenir VIP", false)
        }
        Item {
            Layout.fillHeight: true
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Net
import Velmora.Ui
import Velmora.App
import Velmora.Member

// The account page: who the member is and their subscription, the ways to the site's account
// pages and to the other member pages, a reload of the status, signing out, the version.
Item {
    id: view

    // Site pages and other sidebar pages are the window's to open ("messages": the page's raw name).
    signal openWeb(string path, string title)
    signal showPage(string page)

    // The time of the last reading of the status shows once the member asked for one.
    property bool refreshAsked: false

    readonly property var rows: [
        { text: "🎟️ Mes abonnements et formules", web: WebPages.subscription, title: "Mon abonnement" },
        { text: "👥 Mes amis et messages", page: "messages" },
        { text: "🎫 Mes tickets", page: "tickets" },
        { text: "👤 Tout mon espace membre", web: WebPages.account, title: "Mon espace" },
        { text: "📱 Mes appareils", web: WebPages.devices, title: "Mes appareils" },
        { text: "🔐 Sécurité", web: WebPages.security, title: "Sécurité" },
        { text: "🔄 Actualiser mon statut", run: "refresh" },
        { text: "🚪 Se déconnecter", run: "signOut" }
    ]

    function choose(row) {
        if (row.web)
            view.openWeb(row.web, row.title)
        else if (row.page)
            view.showPage(row.page)
        else if (row.run === "refresh") {
            view.refreshAsked = true
            AppState.refresh()
        } else {
            AppState.signOut()
        }
    }

    AccountModel {
        id: account
        user: AppState.user
        refreshedAt: AppState.refreshedAt // qmllint disable type
    }

    FocusInView {
        flickable: scroll.contentItem as Flickable
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: Theme.pagePadding
            y: Theme.pagePadding
            width: Math.min(Theme.pageWidth, scroll.availableWidth - 2 * Theme.pagePadding)
            spacing: Theme.gap

            RowLayout {
                Layout.bottomMargin: Theme.margin
                spacing: Theme.wide
                Avatar {
                    url: account.avatar
                    name: account.pseudo
                    size: 72
                }
                ColumnLayout {
                    spacing: Theme.small
                    Label {
                        text: account.pseudo
                        font.bold: true
                        font.pixelSize: Theme.titleSize
                    }
                    Label {
                        objectName: "status"
                        text: account.status
                        color: Theme.secondary
                    }
                    Label {
                        objectName: "refreshed"
                        visible: view.refreshAsked
                        text: account.refreshed
                        font.pixelSize: Theme.captionSize
                        color: Theme.secondary
                    }
                    LoadNotice {
                        load: AppState.meLoad
                        onRetry: AppState.refresh()
                    }
                }
            }
            Button {
                visible: account.free
                text: "👑 Devenir VIP : zéro pub, HD"
                palette.button: Theme.vip
                palette.buttonText: Theme.vipText
                onClicked: view.openWeb(WebPages.subscribe, "Devenir VIP")
            }
            Repeater {
                model: view.rows
                RowButton {
                    required property var modelData
                    Layout.fillWidth: true
                    text: modelData.text
                    enabled: modelData.run !== "signOut" || !AppState.signingOut
                    onClicked: view.choose(modelData)
                }
            }
            Switch {
                objectName: "desktopAlerts"
                text: "🔔 Notifications sur le bureau"
                checked: UnreadCounts.desktopAlerts
                onToggled: UnreadCounts.desktopAlerts = checked
            }
            Label {
                Layout.topMargin: Theme.margin
                text: account.footer
                font.pixelSize: Theme.captionSize
                color: Theme.secondary
            }
        }
    }
}

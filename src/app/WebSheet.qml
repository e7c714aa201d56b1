// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App
import QtWebEngine
import Velmora.Web

// A page of the site in a modal sheet, with the member's identity shared both ways.
Popup {
    id: sheet

    required property WebPage page

    parent: Overlay.overlay
    anchors.centerIn: parent
    // Within the window, however small, so that its close button and the page's end stay in view.
    width: Math.min(Theme.sheetWidth, parent.width - 2 * Theme.margin)
    height: Math.min(Theme.sheetHeight, parent.height - 2 * Theme.margin)
    padding: 0
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: true
    // The page has the keyboard as soon as the sheet shows; Tab goes between it and "Fermer".
    focus: true

    // A Popup is no Item: the screen reader's dialog is its content, named as the sheet's title says.
    ColumnLayout {
        objectName: "webSheet"
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.page.title
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: Theme.margin
            Label {
                text: sheet.page.title
                font.bold: true
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                text: "Fermer"
                onClicked: box.close()
            }
        }
        // Off the service, where the member is, as a browser's address bar says it.
        Label {
            objectName: "address"
            visible: box.elsewhere !== ""
            Layout.fillWidth: true
            Layout.leftMargin: Theme.margin
            Layout.rightMargin: Theme.margin
            Layout.bottomMargin: Theme.small
            elide: Text.ElideMiddle
            color: box.secure ? Theme.secondary : Theme.danger
            text: (box.secure ? "🔒 " : "⚠️ Connexion non sécurisée · ") + box.elsewhere
            Accessible.role: Accessible.StaticText
            Accessible.name: (box.secure ? "Page sécurisée de " : "Page non sécurisée de ") + box.elsewhere
        }
        // Made only where the web engine can start: where it cannot, it would end the program.
        Loader {
            id: viewLoader
            active: WebProfile.problem === ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true
            // A page that failed shows its sentence, never the body that came with the error.
            visible: box.failure === ""
            sourceComponent: WebEngineView {
                id: view
                objectName: "view"
                focus: true
                activeFocusOnTab: true
                profile: WebProfile.profile
                // Addresses of other schemes never reach the desktop's handlers, nor the clipboard a page.
                settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes
                settings.javascriptCanAccessClipboard: false
                settings.javascriptCanPaste: false
                onNavigationRequested: request => {
                    if (!box.allows(request.url, request.isMainFrame))
                        request.action = WebEngineNavigationRequest.IgnoreRequest
                }
                onUrlChanged: box.at(url)
                onNewWindowRequested: request => box.openWindow(request.requestedUrl, request.userInitiated)
                // Answered at once: a request left unanswered would hold the page's script waiting.
                onFeaturePermissionRequested: (origin, feature) => {
                    box.refused("the permission " + feature)
                    view.grantFeaturePermission(origin, feature, false)
                }
                onLoadingChanged: info => {
                    if (info.status === WebEngineView.LoadSucceededStatus)
                        box.loaded(info.url)
                    else if (info.status === WebEngineView.LoadFailedStatus
                             || info.status === WebEngineView.LoadStoppedStatus)
                        box.loadFailed(info.url, info.errorDomain, info.errorCode)
                }
            }
        }
        Message {
            objectName: "failure"
            visible: box.failure !== ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            title: "⚠️ " + box.failure
            Button {
                text: "Fermer"
                onClicked: box.close()
            }
        }
    }

    // Escape closes the sheet wherever the keyboard is, the page inside included.
    Shortcut {
        sequence: "Esc"
        onActivated: box.close()
    }

    // Nothing is saved from a page: a download is cancelled before any of it is written.
    Connections {
        target: WebProfile.problem === "" ? WebProfile.profile : null
        function onDownloadRequested(download) {
            download.cancel()
            box.refused("a download")
        }
    }

    WebBox {
        id: box
        page: sheet.page
        onNavigate: url => viewLoader.item.url = url
        // The site's own HTML page, not a JSON or text answer nor the engine's error page.
        onProbe: viewLoader.item.runJavaScript("document.contentType === 'text/html' && location.protocol.startsWith('http')", // qmllint disable type
                                    page => box.probed(page === true))
        onFinished: box.close()
    }

    Component.onCompleted: box.start()
}

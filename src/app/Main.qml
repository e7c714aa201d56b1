// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Velmora.Ui
import Velmora.App

ApplicationWindow {
    width: Theme.windowWidth
    height: Theme.windowHeight
    minimumWidth: Theme.minWindowWidth
    minimumHeight: Theme.minWindowHeight
    title: "Velmora"
    color: Theme.window

    Component.onCompleted: Theme.applyPalette(palette)

    RootView {
        anchors.fill: parent
    }
}

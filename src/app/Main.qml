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

    palette {
        window: Theme.window
        windowText: Theme.text
        base: Theme.base
        alternateBase: Theme.alternateBase
        text: Theme.text
        button: Theme.button
        buttonText: Theme.text
        highlight: Theme.accent
        highlightedText: Theme.accentText
        placeholderText: Theme.placeholder
        mid: Theme.mid
        light: Theme.light
        dark: Theme.dark
    }

    RootView {
        anchors.fill: parent
    }
}

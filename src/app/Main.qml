import QtQuick
import QtQuick.Controls
import Velmora.App

ApplicationWindow {
    width: 1200
    height: 760
    minimumWidth: 900
    minimumHeight: 560
    visible: true
    title: "Velmora"
    color: "#10131f"

    palette {
        window: "#10131f"
        windowText: "#e8e8f0"
        base: "#181c2c"
        alternateBase: "#1e2335"
        text: "#e8e8f0"
        button: "#252a3f"
        buttonText: "#e8e8f0"
        highlight: "#00acc1"
        highlightedText: "#000000"
        placeholderText: "#8a8fa8"
        mid: "#3a3f58"
        light: "#353a52"
        dark: "#0b0d16"
    }

    RootView {
        anchors.fill: parent
    }
}

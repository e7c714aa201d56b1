// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Player
import Velmora.Chat
import Velmora.Ui

// The live page's chat beside the picture in full screen, docked at the side the member chose or
// hidden (kept in the chat's settings). The page's own chat moves in while docked: the same room,
// messages, draft and field, on the same connection; it goes back to its column after.
Rectangle {
    id: dock

    // The page's picture while it shows, which takes the dock along into its full-screen window.
    property VideoSurface surface: null
    required property ChatView chat

    readonly property string side: ChatSettings.fullScreenSide
    readonly property bool shown: side !== "hidden"
    readonly property bool docked: shown && surface !== null && surface.place === "full"
    // The side the chat comes back to from hidden: the last one it was docked at.
    property string lastSide: side === "left" ? "left" : "right"
    onSideChanged: {
        if (side !== "hidden")
            lastSide = side
    }

    // C and the full-screen bar's button: docked, the chat takes the keyboard; hidden, the picture.
    function toggle() {
        ChatSettings.fullScreenSide = shown ? "hidden" : lastSide
        if (docked)
            chat.input.forceActiveFocus()
        else if (surface)
            surface.forceActiveFocus()
    }
    function swap() {
        ChatSettings.fullScreenSide = side === "left" ? "right" : "left"
    }

    visible: docked
    width: Theme.chatWidth
    color: Theme.window
    // The full-screen window has no palette of its own: the chat reads as in the page.
    Component.onCompleted: Theme.applyPalette(palette)

    Binding {
        target: dock.chat
        property: "parent"
        value: slot
        when: dock.docked
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.leftMargin: Theme.gap
            Layout.rightMargin: Theme.gap
            spacing: Theme.small
            Label {
                Layout.fillWidth: true
                text: "💬 Chat"
                font.bold: true
            }
            ToolButton {
                objectName: "chatSide"
                text: dock.side === "left" ? "▶" : "◀"
                Accessible.name: dock.side === "left" ? "Chat à droite" : "Chat à gauche"
                onClicked: dock.swap()
            }
            ToolButton {
                objectName: "chatHide"
                text: "✕"
                Accessible.name: "Masquer le chat"
                onClicked: dock.toggle()
            }
        }

        Item {
            id: slot
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    Rectangle {
        anchors { top: parent.top; bottom: parent.bottom }
        x: dock.side === "left" ? parent.width - width : 0
        width: Theme.hairline
        color: Theme.divider
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Velmora.Chat

// One menu for every ordinary row of the messages, aimed at the row that opened it; answering is
// the input's.
Menu {
    id: rowMenu

    required property ChatModel chat
    property var target: ({id: 0, pseudo: "", author: ""})
    // Neither the member nor a moderator: the member's own messages, and moderation, always show.
    readonly property bool ignorable: target.pseudo !== "" && target.author !== "staff"
                                      && target.author !== "mod" && target.pseudo !== chat.pseudo
    // "↪ Répondre" was chosen: told once the menu is closed, since closing gives the keyboard
    // back to where it was before, and the answer takes it from there.
    property bool replying: false
    signal replyAsked(var target)
    // What this pseudo said, asked from the row's menu or by a click on the pseudo.
    signal saidAsked(string pseudo)

    objectName: "rowMenu"
    onClosed: {
        if (!replying)
            return
        replying = false
        replyAsked(target)
    }
    MenuItem {
        text: "↪ Répondre"
        onTriggered: rowMenu.replying = true
    }
    Menu {
        id: reactMenu
        title: "😀 Réagir"
        Instantiator {
            model: rowMenu.chat.emojis.slice(0, 12) // qmllint disable type
            delegate: MenuItem {
                required property string modelData
                text: modelData
                onTriggered: rowMenu.chat.reactTo(rowMenu.target.id, modelData)
            }
            onObjectAdded: (index, item) => reactMenu.insertItem(index, item)
            onObjectRemoved: (index, item) => reactMenu.removeItem(item)
        }
    }
    MenuItem {
        text: "💬 Messages de " + rowMenu.target.pseudo
        onTriggered: rowMenu.saidAsked(rowMenu.target.pseudo)
    }
    MenuItem {
        text: "⚠️ Signaler"
        onTriggered: rowMenu.chat.reportMessage(rowMenu.target.id)
    }
    MenuItem {
        visible: rowMenu.ignorable
        // A hidden item holds no place.
        height: visible ? implicitHeight : 0
        text: "🙈 Ignorer " + rowMenu.target.pseudo
        onTriggered: ChatSettings.ignore(rowMenu.target.pseudo)
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Chat

// The chat's game: its title, and a quiz's choices until the member has answered.
Rectangle {
    id: gameCard

    required property ChatModel chat

    objectName: "gameBar"
    visible: gameCard.chat.gameTitle !== ""
    implicitHeight: gameColumn.implicitHeight + 2 * Theme.gap
    radius: 10
    color: Theme.gameCard
    ColumnLayout {
        id: gameColumn
        anchors.fill: parent
        anchors.margins: Theme.gap
        spacing: 5
        Label {
            Layout.fillWidth: true
            text: gameCard.chat.gameTitle
            font.bold: true
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
        }
        Repeater {
            model: gameCard.chat.gameChoices
            Button {
                required property string key
                required property string label
                text: label
                enabled: !gameCard.chat.answered
                onClicked: gameCard.chat.answerQuiz(key)
            }
        }
    }
}

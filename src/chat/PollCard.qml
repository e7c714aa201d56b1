// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Chat

// The chat's poll: its question and a button an option, shown while there is a poll.
Rectangle {
    id: pollCard

    required property ChatModel chat

    objectName: "pollBar"
    visible: pollCard.chat.pollQuestion !== ""
    implicitHeight: pollColumn.implicitHeight + 2 * Theme.gap
    radius: 10
    color: Theme.card
    ColumnLayout {
        id: pollColumn
        anchors.fill: parent
        anchors.margins: Theme.gap
        spacing: Theme.small
        Label {
            Layout.fillWidth: true
            text: pollCard.chat.pollQuestion
            font.bold: true
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
        }
        Repeater {
            model: pollCard.chat.pollOptions
            Button {
                required property string modelData
                required property int index
                text: modelData
                enabled: !pollCard.chat.pollClosed
                onClicked: pollCard.chat.votePoll(index)
            }
        }
    }
}

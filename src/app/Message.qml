import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The centred notice with a title, an explanation and buttons, used for empty, error and
// signed-out states, full-window or inside a screen's area.
Item {
    id: message

    property string title
    property string text
    default property alias actions: actionRow.data

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(560, message.width) - 60
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: message.title
            font.bold: true
            font.pixelSize: 22
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            Layout.fillWidth: true
            visible: message.text !== ""
            text: message.text
            opacity: 0.7
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            spacing: 8
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Net
import Velmora.Ui

// What a page says about its load: a spinner while an answer waits, the failure's sentence and
// "Réessayer" once a load failed (what was shown stays).
ColumnLayout {
    id: notice

    required property ListLoad load
    signal retry()

    visible: load.waiting || load.failure !== ""
    spacing: Theme.gap

    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: notice.load.waiting
        running: visible
    }
    Label {
        Layout.fillWidth: true
        visible: notice.load.failure !== ""
        text: notice.load.failure
        color: Theme.secondary
        wrapMode: Text.Wrap
    }
    Button {
        visible: notice.load.failure !== ""
        text: "Réessayer"
        onClicked: notice.retry()
    }
}

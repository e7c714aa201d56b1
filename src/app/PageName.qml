// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App

// A sidebar row's text with, after it, how many things are new on its page: a small pill hidden
// at 0, "99+" above 99.
RowLayout {
    id: content

    required property int page
    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    readonly property int count: UnreadCounts.byPage[page] ?? 0
    // What a screen reader hears after the page's name.
    readonly property string spoken: count > 0 ? ", " + count + (count > 1 ? " non lus" : " non lu") : ""

    spacing: Theme.small

    Label {
        id: label
        Layout.fillWidth: true
        elide: Text.ElideRight
        Accessible.ignored: true // the row's name says it
    }
    Rectangle {
        visible: content.count > 0
        implicitHeight: number.implicitHeight + Theme.tight
        implicitWidth: Math.max(implicitHeight, number.implicitWidth + 2 * Theme.cosy)
        radius: height / 2
        color: Theme.accent

        Label {
            id: number
            anchors.centerIn: parent
            text: content.count > 99 ? "99+" : String(content.count)
            font.pixelSize: Theme.captionSize
            font.bold: true
            color: Theme.accentText
            Accessible.ignored: true
        }
    }
}

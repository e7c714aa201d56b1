// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A page's own buttons in the player's bar (VideoSurface.tools): BarButtons in a row, which show
// their symbols when the bar's do (`compact`, set by the bar).
RowLayout {
    id: tools

    property bool compact: false
    // What the shown buttons need with their labels.
    readonly property real wideWidth: {
        let needed = 0
        let shown = 0
        for (let i = 0; i < children.length; ++i) {
            const item = children[i]
            if (!item.visible)
                continue
            ++shown
            needed += item.wideWidth !== undefined ? item.wideWidth : item.implicitWidth
        }
        return needed + spacing * Math.max(0, shown - 1)
    }

    spacing: Theme.small
}

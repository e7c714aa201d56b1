// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// Scrolls `flickable` (a ScrollView's contentItem) so that the item that takes the keyboard's focus
// inside it shows whole: Tab reaches the fields and buttons below the fold, and a screen reader's
// focus follows what it reads.
Connections {
    required property Flickable flickable
    property real margin: 8

    target: flickable ? flickable.Window.window : null

    function onActiveFocusItemChanged() {
        const item = flickable.Window.window.activeFocusItem
        let inside = item
        while (inside && inside !== flickable.contentItem)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const bottom = top + item.height
        if (top >= flickable.contentY && bottom <= flickable.contentY + flickable.height)
            return
        // Its bottom in view, or its top when it is taller than the view.
        const wanted = Math.min(top - margin, bottom - flickable.height + margin)
        const lowest = Math.max(0, flickable.contentHeight - flickable.height)
        flickable.contentY = Math.max(0, Math.min(lowest, top < flickable.contentY ? top - margin : wanted))
    }
}

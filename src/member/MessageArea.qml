// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A text of several lines for the support: Tab and Shift+Tab move to the next and previous control,
// as in every other field, rather than typing a tab that would hold the keyboard inside it.
TextArea {
    wrapMode: TextEdit.Wrap
    Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
    background: Rectangle {
        color: Theme.base
        border.color: Theme.fieldBorder
        border.width: 1
        radius: Theme.smallRadius
    }
}

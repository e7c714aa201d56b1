// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls

// One choice of a row where one is chosen (a programme, an antenna, a room, a month): it says so to
// a screen reader by its checked state. A click asks for the choice; only `chosen` checks it.
Button {
    id: chip

    property bool chosen
    property color idle: Theme.mid

    checkable: true
    checked: chosen
    // The click's own toggle would undo the binding: the choice comes back from the model.
    onToggled: checked = Qt.binding(() => chip.chosen)
    palette.button: chosen ? Theme.chosen : idle
}

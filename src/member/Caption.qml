// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A small line under a control: a result, a note, an error. Takes no room when empty.
Label {
    visible: text !== ""
    font.pixelSize: Theme.captionSize
    color: Theme.note
    wrapMode: Text.Wrap
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Velmora.Ui

// The window a chat test's case lies in: the chat column's size, in the program's palette.
Item {
    width: 340
    height: 760
    Component.onCompleted: Theme.applyPalette(palette) // as the program's window does
}

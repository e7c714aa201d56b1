// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls

// A button of the player's bar: its label, or in a bar too narrow for the labels its symbol, with
// the label still its name and its tooltip.
ToolButton {
    id: button

    required property string label
    required property string symbol
    property bool compact: false
    // What the label needs, whichever of the two shows.
    readonly property real wideWidth: Math.ceil(metrics.advanceWidth) + leftPadding + rightPadding

    text: compact ? symbol : label
    Accessible.name: label
    ToolTip.visible: compact && hovered
    ToolTip.text: label

    TextMetrics {
        id: metrics
        font: button.font
        text: button.label
    }
}

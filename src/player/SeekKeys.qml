// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The player's seeking keys: Left and Right 10 s, J and L 30 s, Home to the start of what can be
// sought. End goes to the end of a replay; on a live stream it is the page's ("Retour au direct").
// [ and ] play a replay slower and faster.
Item {
    id: keys

    required property var video
    readonly property real step: 10
    readonly property real leap: 30
    readonly property bool on: enabled && !!video
    readonly property bool replay: on && !video.live

    Repeater {
        model: [["Left", -keys.step], ["Right", keys.step], ["J", -keys.leap], ["L", keys.leap]]
        delegate: Item {
            required property var modelData
            Shortcut {
                sequence: modelData[0]
                enabled: keys.on
                onActivated: keys.video.seekBy(modelData[1])
            }
        }
    }
    // Slower and faster, for a replay.
    Shortcut {
        sequence: "["
        enabled: keys.replay
        onActivated: keys.video.stepSpeed(-1)
    }
    Shortcut {
        sequence: "]"
        enabled: keys.replay
        onActivated: keys.video.stepSpeed(1)
    }
    Shortcut {
        sequence: "Home"
        enabled: keys.on
        onActivated: keys.video.seek(keys.video.live ? keys.video.seekStart : 0)
    }
    Shortcut {
        sequence: "End"
        enabled: keys.replay && keys.video.duration > 0
        onActivated: keys.video.seek(keys.video.duration)
    }
}

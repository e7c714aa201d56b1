// SPDX-License-Identifier: GPL-3.0-or-later
pragma Singleton
import QtQuick

// The one home of the screens' colours, sizes, spacings and fonts: a screen names a role, never a
// literal.
QtObject {
    // Gives a window's palette the theme's colours. A disabled control has colours of its own, so
    // the roles it changes are given group by group: a colour given to the whole palette is also its
    // disabled one. Set once, not bound: a palette's group bindings are applied in no set order.
    function applyPalette(palette) {
        palette.window = window
        palette.base = base
        palette.alternateBase = alternateBase
        palette.highlight = accent
        palette.highlightedText = accentText
        palette.placeholderText = placeholder
        palette.mid = mid
        palette.light = light
        palette.dark = dark
        for (const group of [palette.active, palette.inactive]) {
            group.windowText = text
            group.text = text
            group.buttonText = text
            group.button = button
        }
        palette.disabled.windowText = disabledText
        palette.disabled.text = disabledText
        palette.disabled.buttonText = disabledText
        palette.disabled.button = disabledButton
    }

    // Window and controls (the dark palette every screen draws on).
    readonly property color window: "#10131f"
    readonly property color text: "#e8e8f0"
    readonly property color base: "#181c2c"
    readonly property color alternateBase: "#1e2335"
    readonly property color button: "#252a3f"
    readonly property color accent: "#00acc1"
    readonly property color accentText: "#000000"
    readonly property color placeholder: "#8a8fa8"
    readonly property color mid: "#3a3f58"
    readonly property color light: "#353a52"
    readonly property color dark: "#0b0d16"
    readonly property color sidebar: Qt.rgba(0.04, 0.055, 0.13, 1)
    readonly property color selection: Qt.rgba(0, 1, 1, 0.18)
    readonly property color chosen: "darkcyan"
    readonly property color divider: Qt.rgba(1, 1, 1, 0.12)
    readonly property color secondary: Qt.rgba(0.91, 0.91, 0.94, 0.6)
    readonly property color stage: "black"
    readonly property color stageText: "white"
    readonly property color overlay: "#d0141418"
    readonly property color pill: Qt.rgba(0, 0, 0, 0.6)
    readonly property color avatarFallback: Qt.rgba(0.5, 0.5, 0.5, 0.3)
    readonly property color danger: "#e0534a"
    readonly property color live: "#ff4d4d" // the live indicator at the live edge
    readonly property color success: "#3fb950"
    readonly property color brand: "cyan"
    readonly property color vip: "gold"
    readonly property color vipText: "black"
    readonly property color clear: "transparent"
    readonly property real dimmed: 0.7 // the opacity of a notice's explanation
    readonly property color notice: "gold"
    readonly property color card: Qt.rgba(1, 1, 1, 0.05) // a panel raised off the page
    // A control that cannot be used now (an answered quiz's choices): dimmer text on a flatter button.
    readonly property color disabledText: Qt.rgba(0.91, 0.91, 0.94, 0.38)
    readonly property color disabledButton: "#1a1e2e"

    // Type sizes, in pixels.
    readonly property int captionSize: 11
    readonly property int bodySize: 13
    readonly property int headlineSize: 16
    readonly property int appTitleSize: 17
    readonly property int titleSize: 22
    readonly property int sectionSize: 18

    // Spacings and corner radii.
    readonly property int tight: 3
    readonly property int small: 4
    readonly property int gap: 8
    readonly property int margin: 10
    readonly property int wide: 12
    readonly property int radius: 8
    readonly property int smallRadius: 6
    readonly property int cosy: 6
    readonly property int loose: 14
    readonly property int hairline: 1

    // The window, its sidebar, the centred notice and the web sheet.
    readonly property int windowWidth: 1200
    readonly property int windowHeight: 760
    readonly property int minWindowWidth: 960
    readonly property int minWindowHeight: 560
    readonly property int sidebarWidth: 200
    readonly property int messageWidth: 560
    readonly property int messagePadding: 30
    readonly property int sheetWidth: 960
    readonly property int sheetHeight: 720

    // The player's controls, its picture-in-picture window, and the ad label's pill.
    readonly property int controlBarHeight: 44
    readonly property int volumeWidth: 90
    // The narrowest a replay's seek bar gets before the bar's labels give way to their symbols
    readonly property int seekMinWidth: 80
    readonly property int pipWidth: 480
    readonly property int pipHeight: 270
    // Between the picture-in-picture window and the screen's edges
    readonly property int pipMargin: 24
    // Milliseconds without motion before full screen hides the controls and the pointer
    readonly property int idleHide: 2500
    // Milliseconds a window manager has to grant full screen before the window takes the screen
    readonly property int fullScreenGrant: 1500
    readonly property int pillPaddingX: 10
    readonly property int pillPaddingY: 5
    readonly property int cardRadius: 12
    readonly property int pagePadding: 20
    readonly property int qualityMenuWidth: 130 // the live stream's quality menu
    readonly property int liveSeekWidth: 280    // the live stream's seek bar
    readonly property int smallSpinner: 24 // beside a button whose call is on its way

    // The chat column beside the stream.
    readonly property int chatWidth: 340
    readonly property int smallCaptionSize: 10
    readonly property color gameCard: Qt.rgba(1, 0.84, 0, 0.13)
    readonly property color chatStatus: "gold"
    readonly property color tab: "#3a3f58"
    // Authors' names by their part in the chat.
    readonly property color authorStaff: "#ff453a"
    readonly property color authorMod: "#32d74b"
    readonly property color authorAnim: "#bf5af2"
    readonly property color authorVip: "#ffd60a"
    readonly property color authorVipPlus: "#64d2ff"
    readonly property color authorDonor: "#ff6fae"
    // The bar beside a message that names the member, or holds one of the words they watch.
    readonly property color mention: "#ff9f0a"
    readonly property color watchedWord: "#5e5ce6"
    readonly property int markBar: 3

    // The member space.
    readonly property color note: "yellow"
    readonly property color rowFill: Qt.rgba(1, 1, 1, 0.06)
    readonly property color staffFill: Qt.rgba(0, 1, 1, 0.1)
    readonly property color mineBubble: Qt.rgba(0, 1, 1, 0.18)
    readonly property color otherBubble: Qt.rgba(1, 1, 1, 0.06)
    readonly property color fieldBorder: Qt.rgba(1, 1, 1, 0.15)
    readonly property int listColumn: 300
    readonly property int ticketColumn: 320
    readonly property int pageWidth: 640
    readonly property int panelPadding: 18
    readonly property int bubbleRadius: 11
    readonly property int rowRadius: 9
    readonly property int thumbnail: 110

    // The ring around the control that has keyboard focus.
    readonly property int focusRing: 2
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Velmora.Net

// A member's round portrait: the image at `url` (an address or a path of the service), or, while
// it loads, when it fails or when there is none, the name's first letter on a grey disc.
Item {
    id: avatar

    property string url
    property string name
    property real size: 28

    readonly property string address: avatar.url === "" ? "" : Site.abs(avatar.url)
    // The first grapheme: a decomposed accent or a flag stays whole.
    readonly property string initial: Graphemes.initial(avatar.name)

    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    width: avatar.size
    height: avatar.size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.avatarFallback
        visible: portrait.status !== Image.Ready

        Text {
            objectName: "initial"
            anchors.centerIn: parent
            text: avatar.initial
            color: Theme.text
            font.bold: true
            font.pixelSize: Math.max(1, 0.42 * avatar.size)
        }
    }

    Image {
        id: portrait
        anchors.fill: parent
        source: avatar.address
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: avatar.size
        sourceSize.height: avatar.size
        visible: status === Image.Ready && !avatar.software
        // Drawn through the round clip only once there is a picture.
        layer.enabled: visible
        layer.effect: ShaderEffect {
            readonly property real edge: 1 / Math.max(1, avatar.size)
            fragmentShader: "qrc:/Velmora/Ui/circle.frag.qsb"
        }
    }

    // The software scene graph runs no shaders: there the picture is painted through a round clip.
    Loader {
        active: avatar.software && portrait.status === Image.Ready
        sourceComponent: Canvas {
            id: canvas
            // The picture painted: it follows the address, which changes when a list reuses the avatar.
            property string shown
            width: avatar.size
            height: avatar.size
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI)
                ctx.closePath()
                ctx.clip()
                ctx.drawImage(canvas.shown, 0, 0, width, height)
            }
            // The canvas loads its own copy, through the same network access as the portrait; a
            // picture already in the cache loads at once, without the signal.
            function show(address) {
                if (canvas.shown !== "")
                    unloadImage(canvas.shown)
                canvas.shown = address
                loadImage(address)
                if (isImageLoaded(address))
                    requestPaint()
            }
            onImageLoaded: requestPaint()
            Component.onCompleted: show(avatar.address)
            Connections {
                target: avatar
                function onAddressChanged() {
                    canvas.show(avatar.address)
                }
            }
        }
    }
}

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
    readonly property string initial: avatar.name.length > 0
                                      ? String.fromCodePoint(avatar.name.codePointAt(0)).toUpperCase() : ""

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
        sourceSize: Qt.size(avatar.size, avatar.size)
        visible: status === Image.Ready
        // Drawn through the round clip only once there is a picture, and where shaders run (the
        // software scene graph has none: a square picture rather than none).
        layer.enabled: visible && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: ShaderEffect {
            readonly property real edge: 1 / Math.max(1, avatar.size)
            fragmentShader: "qrc:/Velmora/Ui/circle.frag.qsb"
        }
    }
}

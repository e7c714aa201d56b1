// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import "../../support/qml/Shown.js" as Shown

// What the member screens' tests stand on, in the window item they lie in: a screen made there,
// its three requests to the window heard, and how a test finds and presses what it shows.
TestCase {
    when: windowShown

    property var view: null
    readonly property SignalSpy webSpy: SignalSpy {
        signalName: "openWeb"
    }
    readonly property SignalSpy pageSpy: SignalSpy {
        signalName: "showPage"
    }
    readonly property SignalSpy writeSpy: SignalSpy {
        signalName: "write"
    }

    function visit(component) {
        view = createTemporaryObject(component, parent)
        for (const spy of [webSpy, pageSpy, writeSpy]) {
            spy.target = view
            spy.clear()
        }
    }
    function shown(text) {
        return Shown.shown(view, text)
    }
    function settled() {
        return Shown.settled(view, item => isPolishScheduled(item))
    }
    function press(text) {
        tryVerify(() => shown(text) !== null && settled(), 5000, text)
        mouseClick(shown(text))
    }
    function type(objectName, text) {
        const field = findChild(view, objectName)
        field.forceActiveFocus()
        field.text = text
        return field
    }
}

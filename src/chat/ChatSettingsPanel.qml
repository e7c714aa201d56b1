// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Chat

// The member's own chat settings: the words they watch (each with or without a desktop
// notification) and the pseudos they ignore.
Popup {
    id: panel

    // Why the last entry was not taken, "" when it was.
    property string refusal

    function addWord() {
        panel.refusal = ChatSettings.addWord(wordField.text)
        if (panel.refusal === "")
            wordField.clear()
    }
    function ignore() {
        panel.refusal = ChatSettings.ignore(pseudoField.text)
        if (panel.refusal === "")
            pseudoField.clear()
    }

    objectName: "chatSettingsPanel"
    modal: true
    focus: true
    padding: Theme.margin
    onOpened: wordField.forceActiveFocus()
    onClosed: panel.refusal = ""

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: Theme.small

            Label {
                text: "Mots surveillés"
                font.bold: true
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: wordField
                    objectName: "wordField"
                    Layout.fillWidth: true
                    placeholderText: "Un prénom, « quiz »…"
                    Accessible.name: "Mot à surveiller"
                    onAccepted: panel.addWord()
                }
                Button {
                    text: "＋"
                    Accessible.name: "Surveiller ce mot"
                    onClicked: panel.addWord()
                }
            }
            Repeater {
                model: ChatSettings.words
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: parent.modelData.word
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.watchedWord
                    }
                    CheckBox {
                        text: "🔔"
                        checked: parent.modelData.notify
                        Accessible.name: "Me notifier pour " + parent.modelData.word
                        onToggled: ChatSettings.setNotify(parent.modelData.word, checked)
                    }
                    ToolButton {
                        text: "✕"
                        Accessible.name: "Ne plus surveiller " + parent.modelData.word
                        onClicked: ChatSettings.removeWord(parent.modelData.word)
                    }
                }
            }

            Label {
                Layout.topMargin: Theme.gap
                text: "Pseudos ignorés"
                font.bold: true
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: pseudoField
                    objectName: "pseudoField"
                    Layout.fillWidth: true
                    placeholderText: "Pseudo"
                    Accessible.name: "Pseudo à ignorer"
                    onAccepted: panel.ignore()
                }
                Button {
                    text: "🙈 Ignorer"
                    onClicked: panel.ignore()
                }
            }
            Repeater {
                model: ChatSettings.ignored
                RowLayout {
                    required property string modelData
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: parent.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Button {
                        text: "Ne plus ignorer"
                        Accessible.name: "Ne plus ignorer " + parent.modelData
                        onClicked: ChatSettings.unignore(parent.modelData)
                    }
                }
            }

            Label {
                objectName: "refusal"
                visible: panel.refusal !== ""
                Layout.fillWidth: true
                text: panel.refusal
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                Layout.alignment: Qt.AlignRight
                text: "Fermer"
                onClicked: panel.close()
            }
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Velmora.Ui
import Velmora.Member

// The photos of a ticket's message: the desktop's file chooser, then the names of those kept.
ColumnLayout {
    id: picker

    required property PhotoChoice choice

    spacing: Theme.tight

    Button {
        text: "📷 Ajouter des photos"
        onClicked: dialog.open()
    }
    Label {
        Layout.fillWidth: true
        visible: picker.choice.files.length > 0
        text: picker.choice.names
        elide: Text.ElideMiddle
        font.pixelSize: Theme.captionSize
    }
    FileDialog {
        id: dialog
        title: "Ajouter des photos"
        fileMode: FileDialog.OpenFiles
        currentFolder: picker.choice.folder
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp *.gif *.JPG *.JPEG *.PNG *.WEBP *.GIF)"]
        onAccepted: picker.choice.choose(dialog.selectedFiles)
    }
}

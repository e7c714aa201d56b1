// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Velmora.Ui

// The error line under a form.
Caption {
    color: Theme.danger
}

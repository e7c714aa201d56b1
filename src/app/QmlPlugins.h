// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's QML modules are static libraries: a program that loads the window's QML includes
// this once (and links velmora_qml) so that the engine finds them.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Velmora_NetPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_UiPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_AdsPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_LivePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_ReplaysPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_MemberPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_ChatPlugin)

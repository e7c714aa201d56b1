// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where this user's session keeps its sockets: $XDG_RUNTIME_DIR when it is the user's own and
// owner-only, otherwise an owner-only folder of the user's in the temporary folder (made when
// missing); empty when neither can be had. Only this user can enter it, so no other user can have
// put a socket of ours there first.
namespace RuntimeFolder {
QString path();
} // namespace RuntimeFolder

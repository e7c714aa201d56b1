// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include "Site.h"

// Inputs shaped like what the client really handles, the same on every run.
namespace Fixtures {

// A chat "fetch" answer: {"ok":true,"msgs":[…]} with `count` messages (150 make about 50 KB).
QByteArray chatAnswer(int count = 150);

// About 1 KB of UTF-8 mixing French, Cyrillic, CJK, emoji, punctuation and spaces.
QString mixedText();

// The ten fields of a chat post as the chat panel sends them.
Site::Fields chatPostFields();

} // namespace Fixtures

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The text without the spaces and tabs at its ends; other white space (a line break) stays.
QString trimBlanks(const QString &text);

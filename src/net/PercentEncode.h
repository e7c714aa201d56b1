// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Encodes a value for a query, a token, a URL or a form body: letters, marks and digits of any
// script and "-._~" stay; everything else becomes %XX of its UTF-8 bytes (a space is %20).
// An unpaired surrogate, which has no UTF-8 form, is escaped as U+FFFD.
QString percentEncode(QStringView text);

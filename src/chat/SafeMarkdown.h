// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QTextDocument;

// The service's announcements are Markdown, but nothing in them may load a picture from elsewhere
// or bring markup of its own: they are read once, raw HTML as text, each picture becoming a link
// to it (followed only on a click), and handed on as the rich text of what was read.
class SafeMarkdown
{
public:
    // Rich text for a text item, without pictures, its look left to the item (font, colours).
    static QString html(const QString &markdown);
    // What a screen reader says of it.
    static QString plain(const QString &markdown);

private:
    static void read(QTextDocument &document, const QString &markdown);
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "SafeMarkdown.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// Works in two passes over the parsed document: the first collects the fragments, the second edits
// them, because edits during the walk would disturb the block and fragment iterators.
void SafeMarkdown::read(QTextDocument &document, const QString &markdown)
{
    document.setMarkdown(
        markdown,
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    QList<QTextFragment> marked; // pictures and links
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat() || it.fragment().charFormat().isAnchor())
                marked.append(it.fragment());
        }
    }
    // From the end, so that the positions still to change stay where they were.
    QTextCursor cursor(&document);
    for (auto f = marked.crbegin(); f != marked.crend(); ++f) {
        cursor.setPosition(f->position());
        cursor.setPosition(f->position() + f->length(), QTextCursor::KeepAnchor);
        QTextCharFormat link = f->charFormat();
        // Tested before the link case, so a picture inside a link ends up pointing to the
        // picture's address, and the outer link is dropped.
        if (link.isImageFormat()) {
            const QString address = link.toImageFormat().name();
            const QString alt = link.stringProperty(QTextFormat::ImageAltText);
            link = QTextCharFormat();
            link.setAnchor(true);
            link.setAnchorHref(address);
            // Replaces the selected picture. With the alt text "cat", one character becomes six
            // UTF-16 units, so a link at 10 further on would move to 15.
            cursor.insertText(u"🖼 "_s + (alt.isEmpty() ? address : alt), link);
        } else {
            // A link takes the colour of the item's links, not the parser's.
            link.clearForeground();
            // Sets the whole format; merging it would leave the old foreground in place.
            cursor.setCharFormat(link);
        }
    }
}

QString SafeMarkdown::html(const QString &markdown)
{
    QTextDocument document;
    read(document, markdown);
    // toHtml() writes the document's default font into the body tag's style, which would override
    // the item's own.
    static const QRegularExpression bodyStyle(u"<body [^>]*>"_s);
    return document.toHtml().replace(bodyStyle, u"<body>"_s);
}

QString SafeMarkdown::plain(const QString &markdown)
{
    QTextDocument document;
    read(document, markdown);
    // Pictures are already text here, so they read as their alt text or address.
    return document.toPlainText();
}

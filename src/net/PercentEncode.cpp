// SPDX-License-Identifier: GPL-3.0-or-later
#include "PercentEncode.h"

namespace {

// ASCII has its own test because keeps() goes by category and would refuse "-", ".", "_" and "~".
bool keepsAscii(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Decides by Unicode category for characters past ASCII: "é" and "²" stay, while "€", an emoji or
// a no-break space is escaped.
bool keeps(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Writes the UTF-8 bytes by hand, so `c` must not be a surrogate; percentEncode replaces those
// first. "€" (U+20AC) takes the three-byte branch: E2, 82, AC, appended as "%E2%82%AC".
void appendEscaped(QString &out, char32_t c)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    char bytes[4];
    int n = 0;
    if (c < 0x80) {
        bytes[n++] = char(c);
    } else if (c < 0x800) {
        bytes[n++] = char(0xC0 | (c >> 6));
        bytes[n++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[n++] = char(0xE0 | (c >> 12));
        bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (c & 0x3F));
    } else {
        bytes[n++] = char(0xF0 | (c >> 18));
        bytes[n++] = char(0x80 | ((c >> 12) & 0x3F));
        bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (c & 0x3F));
    }
    for (int i = 0; i < n; ++i) {
        // Where char is signed, a byte such as 0xE2 is negative, and without uchar the shift would
        // index before the table.
        const auto b = uchar(bytes[i]);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0xF]);
    }
}

} // namespace

QString percentEncode(QStringView text)
{
    QString out;
    // Enough for ASCII text, at three characters each; "€" needs nine, and the string then grows.
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        char32_t c = text[i].unicode();
        // A valid pair moves `i` on to its second half, while `start` stays on the first, so a
        // kept letter of two units is copied whole below.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter; // sent raw, the text's "&" and "=" would split the field
        if (c < 0x80 ? keepsAscii(char16_t(c)) : keeps(c))
            out.append(text.sliced(start, i - start + 1));
        else
            appendEscaped(out, c);
    }
    return out;
}

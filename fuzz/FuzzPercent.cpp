// SPDX-License-Identifier: GPL-3.0-or-later
// Any text a member types or the service sends ends up percent-encoded in a query or a form body:
// the result must hold only safe characters and decode back to the very same UTF-8 (an unpaired
// surrogate, which has none, as U+FFFD).

#include "Check.h"
#include "PercentEncode.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool kept(char32_t c)
{
    if (c < 0x80 && (c == '-' || c == '.' || c == '_' || c == '~'))
        return true;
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

// The text as it is meant to be sent: an unpaired surrogate has no UTF-8 form and stands as U+FFFD.
QByteArray expectedUtf8(QStringView text)
{
    QString fixed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            fixed += text.sliced(i, 2);
            ++i;
        } else {
            fixed += text[i].isSurrogate() ? QChar(QChar::ReplacementCharacter) : text[i];
        }
    }
    return fixed.toUtf8();
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1; // lower-case hex is not the form the service expects
}

// The characters an escaped run stands for must be ones the encoder could not have kept.
void checkEscapedRun(const QByteArray &run, const QString &out)
{
    if (run.isEmpty())
        return;
    // A byte order mark in the middle of a text is a character like any other: keep it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString chars = utf8(run);
    require(chars.toUtf8() == run, "escapes hold whole UTF-8 characters", out);
    for (qsizetype i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i].unicode();
        if (chars[i].isHighSurrogate() && i + 1 < chars.size()) {
            c = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            ++i;
        }
        require(!kept(c), "a letter, mark, digit or -._~ is never escaped", out);
    }
}

void check(QStringView text)
{
    const QString out = percentEncode(text);

    QByteArray decoded;
    QByteArray run;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == u'%') {
            require(i + 2 < out.size(), "% is followed by two digits", out);
            const int high = hexDigit(out[i + 1]);
            const int low = hexDigit(out[i + 2]);
            require(high >= 0 && low >= 0, "% is followed by two upper-case hex digits", out);
            run.append(char(high << 4 | low));
            i += 2;
            continue;
        }
        checkEscapedRun(run, out);
        decoded += run;
        run.clear();

        qsizetype length = 1;
        char32_t c = out[i].unicode();
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(out[i], out[i + 1]);
            length = 2;
        }
        require(kept(c), "only letters, marks, digits and -._~ stay unescaped", out);
        decoded += out.sliced(i, length).toUtf8();
        i += length - 1;
    }
    checkEscapedRun(run, out);
    decoded += run;
    require(decoded == expectedUtf8(text), "decoding the output gives the input's UTF-8", out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));

    // The same bytes as UTF-16, where lone surrogates can appear.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size / 2 * 2);
    check(utf16);
    return 0;
}

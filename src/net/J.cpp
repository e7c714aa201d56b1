// SPDX-License-Identifier: GPL-3.0-or-later
#include "J.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

using namespace Qt::StringLiterals;

namespace {

// strtod in the "C" locale whatever the program's locale is.
double strtodC(const char *text, char **end)
{
    // Made once, at the first call, and kept for the rest of the run. Under a locale with a
    // decimal comma, plain strtod would stop at the point of "1.5", and parseNumber would then
    // give 0.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text, end, c);
}

// Reads the first character, so the text must not be empty; parseNumber tests that first.
bool startsWithSpace(const QString &t)
{
    switch (t.front().unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

double parseNumber(const QString &t)
{
    // strtod skips leading white space by itself, so without this test " 5" would read as 5 while
    // "5 " reads as 0.
    if (t.isEmpty() || startsWithSpace(t))
        return 0;
    const QByteArray bytes = t.toUtf8();
    char *end = nullptr;
    // strtod also takes "0x10" (16), "inf" and "nan", so the result can be infinite or NaN.
    const double value = strtodC(bytes.constData(), &end);
    // The whole text must be read: trailing characters, an embedded NUL included, give 0.
    return end == bytes.constData() + bytes.size() ? value : 0;
}

QString numberText(const QJsonValue &v)
{
    // CBOR keeps integers apart from doubles, so 9007199254740993 prints with its last digit; a
    // trip through double would make it end in 2.
    const QCborValue n = QCborValue::fromJsonValue(v);
    if (n.isInteger())
        return QString::number(n.toInteger());
    const double value = n.toDouble();
    // Whole values that an integer holds exactly print without a fraction (2.0 gives 2).
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    // Infinity equals its own trunc, so the bound is also what keeps it away from the cast to
    // qint64.
    if (std::trunc(value) == value && std::fabs(value) <= exactLimit)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

J::J(const QJsonValue &value) : m_v(value.isNull() ? QJsonValue(QJsonValue::Undefined) : value)
{
}

J J::parse(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return J(doc.object());
    if (doc.isArray())
        return J(doc.array());
    return {};
}

J J::operator[](QStringView key) const
{
    // An absent result can be indexed again, so a chain of keys needs no test at each step.
    if (!m_v.isObject())
        return {};
    return J(m_v[key]);
}

QString J::s() const
{
    switch (m_v.type()) {
    case QJsonValue::String:
        return m_v.toString();
    case QJsonValue::Double:
        return numberText(m_v);
    case QJsonValue::Bool:
        return m_v.toBool() ? u"1"_s : u"0"_s;
    default:
        return {};
    }
}

double J::d() const
{
    switch (m_v.type()) {
    case QJsonValue::Double:
        return m_v.toDouble();
    case QJsonValue::Bool:
        return m_v.toBool() ? 1 : 0;
    default:
        // For an array, an object or an absent value s() is "", which parseNumber reads as 0.
        return parseNumber(s());
    }
}

bool J::b() const
{
    switch (m_v.type()) {
    case QJsonValue::Double:
        return m_v.toDouble() != 0;
    case QJsonValue::Bool:
        return m_v.toBool();
    default: {
        const QString t = s();
        // Other texts are true, "0.0" and "False" included. Arrays, objects and absent values give
        // "" and so false.
        return !(t.isEmpty() || t == u"false" || t == u"0");
    }
    }
}

QList<J> J::arr() const
{
    if (!m_v.isArray())
        return {};
    const QJsonArray array = m_v.toArray();
    QList<J> out;
    out.reserve(array.size());
    // A null element becomes an absent J but keeps its place, so indexes match the service's
    // array.
    for (const QJsonValue &element : array)
        out.append(J(element));
    return out;
}

qint64 J::i() const
{
    const double value = d();
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or past it saturates.
    constexpr double limit = 9223372036854775808.0;
    // Converting a double outside the range of qint64 is undefined, so both bounds are tested
    // before the cast. -2^63 itself fits, hence the strict comparison below.
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value); // the conversion truncates toward zero
}

QByteArray J::json() const
{
    if (m_v.isObject())
        return QJsonDocument(m_v.toObject()).toJson(QJsonDocument::Compact);
    if (m_v.isArray())
        return QJsonDocument(m_v.toArray()).toJson(QJsonDocument::Compact);
    if (absent())
        return QByteArrayLiteral("null");
    // A scalar: wrap it in an array and strip the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{m_v}).toJson(QJsonDocument::Compact);
    // For the number 12 the wrapped text is "[12]", four bytes long, and the middle two remain.
    return wrapped.mid(1, wrapped.size() - 2);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Service answers are whatever the network brings: decoding them and reading them through every
// accessor must never stop the program, and the accessors must keep their reading rules.

#include "ApiError.h"
#include "Check.h"
#include "J.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Reads each fuzz input twice through J, once parsed as JSON and once wrapped whole as a single
// text value, and checks the values it reaches. Walk::visit drives the work: it runs the number
// and JSON checks on a value, tries the probe keys on it, then recurses into array items and
// object members. The checks compare J's accessors with one another or with the QJsonValue
// underneath, so no expected output is stored per input. A condition that does not hold is
// reported through require, mostly with the short excerpt made here.
QString describe(const J &j)
{
    return QString::fromUtf8(j.json().left(200));
}

void checkNumbers(const J &j)
{
    const double d = j.d();
    const qint64 i = j.i();
    // A double holds 2^63 exactly but not the largest qint64, 2^63 - 1, so the upper test is >=.
    // The lower one is a strict < because -2^63 itself is a valid qint64.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // NaN has to be caught first: it compares false with both limits and would reach the last
    // branch, where nothing equals it. There, 2.7 must give 2 and -2.7 must give -2.
    if (std::isnan(d))
        require(i == 0, "i() of NaN is 0", describe(j));
    else if (d >= limit)
        require(i == std::numeric_limits<qint64>::max(), "i() saturates high", describe(j));
    else if (d < -limit)
        require(i == std::numeric_limits<qint64>::min(), "i() saturates low", describe(j));
    else
        require(double(i) == std::trunc(d), "i() truncates d() toward zero", describe(j));

    const QJsonValue &v = j.value();
    if (v.isDouble()) {
        // The text of a number reads back as the same number.
        const double again = J(QJsonValue(j.s())).d();
        require(again == d || (std::isnan(again) && std::isnan(d)), "d(s()) == d() for a number",
                describe(j) + u" s()=" + j.s());
        require(j.b() == (d != 0), "b() of a number is d() != 0", describe(j));
    } else if (v.isBool()) {
        require(j.s() == (v.toBool() ? u"1" : u"0"), "s() of a boolean is 1 or 0", describe(j));
        require(d == (v.toBool() ? 1 : 0), "d() of a boolean is 1 or 0", describe(j));
        require(j.b() == v.toBool(), "b() of a boolean is itself", describe(j));
    } else if (v.isString()) {
        const QString t = j.s();
        require(t == v.toString(), "s() of a text is the text", describe(j));
        require(j.b() == !(t.isEmpty() || t == u"false" || t == u"0"), "b() of a text", describe(j));
        // front() needs a non-empty text, hence the guard. A text such as " 5" must read as 0, not
        // 5.
        if (!t.isEmpty() && t.front().isSpace())
            require(d == 0, "d() skips no leading white space", describe(j));
    } else {
        require(j.s().isEmpty(), "s() of an absent value, an object or an array is empty", describe(j));
        require(d == 0 && !j.b(), "d() and b() of an absent value, an object or an array", describe(j));
    }
}

// Serialising again what was serialised once changes nothing.
void checkJson(const J &j)
{
    const QByteArray text = j.json();
    require(!text.isEmpty(), "json() is never empty");
    if (j.absent()) {
        require(text == "null", "json() of an absent value is null");
        return;
    }
    // A bare value is wrapped in brackets because parse() keeps only an object or an array: 12 is
    // read as [12] and taken back as item 0. If that parse fails, value(0) gives a default J
    // instead of reading out of range.
    const J back =
        j.value().isObject() || j.value().isArray() ? J::parse(text) : J::parse('[' + text + ']').arr().value(0);
    require(!back.absent(), "json() reads back", QString::fromUtf8(text.left(200)));
    const QByteArray again = back.json();
    const J backAgain = back.value().isObject() || back.value().isArray() ? J::parse(again)
                                                                          : J::parse('[' + again + ']').arr().value(0);
    // Compares the second text with the third, so the first round may still change the form.
    require(backAgain.json() == again, "json() is stable after one round", QString::fromUtf8(again.left(200)));
}

void checkApiError(const J &data)
{
    const QString text = ApiError{u"http_500"_s, 500, data}.text();
    QString expected = u"Réessaie dans un instant."_s;
    // Runs from lowest to highest priority, each non-empty text replacing the one before: with
    // error "a" and message "b" the result is "b", and an empty message leaves "a".
    for (const char16_t *key : {u"error", u"msg", u"message"}) {
        const QString t = data[key].s();
        if (!t.isEmpty())
            expected = t;
    }
    require(text == expected, "ApiError::text() takes message, msg, error, then the default", text);
}

class Walk
{
public:
    explicit Walk(QStringList probes) : m_probes(std::move(probes)) { }

    void visit(const J &j)
    {
        const QJsonValue &v = j.value();
        require(!v.isNull(), "a J never holds null", describe(j));
        require(j.absent() == v.isUndefined(), "absent() means undefined");
        checkNumbers(j);
        checkJson(j);

        for (const QString &key : std::as_const(m_probes)) {
            const J member = j[key];
            checkNumbers(member);
            if (!v.isObject())
                require(member.absent(), "subscript of a non-object is absent", describe(j));
            else
                require(member.absent() == (v[key].isUndefined() || v[key].isNull()),
                        "subscript finds the key, null reads absent", key);
        }

        const QList<J> items = j.arr();
        if (!v.isArray()) {
            require(items.isEmpty(), "arr() of a non-array is empty", describe(j));
        } else {
            // Equal sizes mean positions are kept: [1,null,2] gives three items, the middle one
            // absent.
            require(items.size() == v.toArray().size(), "arr() keeps every element, nulls included", describe(j));
            for (const J &item : items)
                visit(item);
        }

        if (v.isObject()) {
            checkApiError(j);
            // Held in a local because toObject() returns a new object each time, and begin() and
            // end() must come from the same one.
            const QJsonObject object = v.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                // Qt 6.4 hands a key back without its leading U+FEFF, which its own object then
                // cannot find: only the keys Qt gives back whole are the program's to read.
                if (!object.contains(it.key()))
                    continue;
                const J member = j[it.key()];
                require(member.absent() == it.value().isNull(), "every key of an object reads", it.key());
                visit(member);
            }
        }
    }

private:
    QStringList m_probes;
};

// Keys worth trying: the ones the program reads most, and words of the input itself.
QStringList probeKeys(const QByteArray &input)
{
    QStringList keys{u"ok"_s, u"error"_s, u"message"_s, u"msgs"_s, u"id"_s, QString()};
    const QList<QByteArray> pieces = input.split('"');
    // Odd pieces lie between quotes: {"a":"b"} yields a and b. An escaped quote shifts the
    // pairing, which only makes for odder probes. The six fixed keys count towards the 12.
    for (qsizetype k = 1; k < pieces.size() && keys.size() < 12; k += 2)
        keys.append(QString::fromUtf8(pieces[k]));
    keys.append(QString::fromUtf8(input.left(16)));
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Wraps the fuzzer's bytes without copying them, so input must not be used after this call
    // returns.
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const J answer = J::parse(input);
    if (!answer.absent())
        require(answer.value().isObject() || answer.value().isArray(), "parse() keeps only an object or an array",
                describe(answer));
    // Called here as well because visit() does it only for objects; an absent answer or an array
    // must give the default text.
    checkApiError(answer);
    Walk(probeKeys(input)).visit(answer);

    // The same bytes as one text value: what d(), b() and i() make of any text a field may hold.
    Walk({}).visit(J(QJsonValue(QString::fromUtf8(input))));
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApiError.h"
#include "J.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Checks J, a wrapper around a JSON value whose readers give text, a number, a flag or an integer,
// with an empty or zero result where the value does not fit. Small helpers wrap a text, a double
// or parsed JSON in a J, and tables then compare one reader at a time. The wording ApiError takes
// from a J is checked as well. At the end, walk sends every file of a parsing suite through all
// the readers.
J text(const char *t)
{
    return J(QJsonValue(QString::fromUtf8(t)));
}

// Holds a double, while numbers that come through parsed can be kept as 64-bit integers, so the
// tables reach both kinds of storage.
J number(double v)
{
    return J(QJsonValue(v));
}

// J::parse accepts only an object or an array at the top, which is why tests wrap a single value
// in brackets and take arr()[0].
J parsed(const char *json)
{
    return J::parse(QByteArray(json));
}

// Touches every accessor on every value, as a screen reading an unknown answer would.
int walk(const J &j, int depth = 0)
{
    // Counts the value itself, then its children: {"a":[1,2]} gives 4, for the object, the array
    // and two numbers.
    int seen = 1;
    (void)j.s();
    (void)j.d();
    (void)j.b();
    (void)j.i();
    (void)j[u"ok"].s();
    (void)j.json();
    // arr() is empty for anything but an array, so the recursion ends at plain values without a
    // check of the type.
    for (const J &element : j.arr())
        seen += walk(element, depth + 1);
    if (j.value().isObject()) {
        const QJsonObject object = j.value().toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            seen += walk(j[it.key()], depth + 1);
    }
    return seen;
}

} // namespace

class JTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void absentReadsEmpty()
    {
        // Three ways to have nothing: a default J, an explicit null and a member whose value is
        // null. All must read alike, and a subscript on them is absent again, so lookups can be
        // chained without checks.
        for (const J &j : {J(), J(QJsonValue(QJsonValue::Null)), parsed("{\"a\":null}")[u"a"]}) {
            QVERIFY(j.absent());
            QCOMPARE(j.s(), QString());
            QCOMPARE(j.d(), 0.0);
            QCOMPARE(j.b(), false);
            QVERIFY(j.arr().isEmpty());
            QVERIFY(j[u"x"].absent());
        }
    }

    // An array takes no text as an index, a text has no members, and a text that looks like JSON
    // is not parsed a second time.
    void subscriptAndArrayOnlyWhereTheyApply()
    {
        QVERIFY(parsed("[1,2]")[u"0"].absent());
        QVERIFY(text("abc")[u"a"].absent());
        QVERIFY(parsed("{\"a\":1}").arr().isEmpty());
        QVERIFY(text("[1]").arr().isEmpty());
        QCOMPARE(parsed("{\"Key\":1}")[u"key"].absent(), true); // keys are case-sensitive

        const QList<J> items = parsed("[3, null, \"x\"]").arr();
        // The null keeps its place in the list, so positions match those in the JSON.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].d(), 3.0);
        QVERIFY(items[1].absent());
        QCOMPARE(items[2].s(), u"x"_s);
    }

    void readsNumbers_data()
    {
        QTest::addColumn<J>("value");
        QTest::addColumn<double>("expected");
        // The whole text has to be a number: "12abc" gives 0, not 12, and a space, tab or line
        // feed at the edge spoils it too.
        QTest::newRow("integer text") << text("12") << 12.0;
        QTest::newRow("negative fraction") << text("-3.5") << -3.5;
        QTest::newRow("exponent") << text("1e3") << 1000.0;
        QTest::newRow("hexadecimal") << text("0x10") << 16.0;
        QTest::newRow("plus sign") << text("+7") << 7.0;
        QTest::newRow("leading space") << text(" 12") << 0.0;
        QTest::newRow("leading tab") << text("\t12") << 0.0;
        QTest::newRow("leading line feed") << text("\n12") << 0.0;
        QTest::newRow("trailing space") << text("12 ") << 0.0;
        QTest::newRow("trailing letters") << text("12abc") << 0.0;
        // Built from a literal that knows its length. The text helper takes a plain C string and
        // would stop at the NUL, leaving "12", which reads as 12 instead of the expected 0.
        QTest::newRow("embedded nul") << J(QJsonValue(QString(u"12\u0000"
                                                              "3"_s)))
                                      << 0.0;
        QTest::newRow("empty") << text("") << 0.0;
        QTest::newRow("words") << text("twelve") << 0.0;
        QTest::newRow("infinity word") << text("Infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("true") << J(QJsonValue(true)) << 1.0;
        QTest::newRow("false") << J(QJsonValue(false)) << 0.0;
        QTest::newRow("number") << number(-2.25) << -2.25;
        QTest::newRow("object") << parsed("{\"a\":1}") << 0.0;
        QTest::newRow("array") << parsed("[5]") << 0.0;
    }
    void readsNumbers()
    {
        QFETCH(J, value);
        QFETCH(double, expected);
        QCOMPARE(value.d(), expected);
    }

    void nanTextIsANumber()
    {
        // A caller that compares d() with a limit has to allow for this result, since every
        // ordering comparison with NaN is false.
        QVERIFY(std::isnan(text("nan").d()));
        QVERIFY(std::isnan(text("NaN").d()));
    }

    void readsFlags_data()
    {
        QTest::addColumn<J>("value");
        QTest::addColumn<bool>("expected");
        // The texts that read as false here are the empty one, "0" and "false", matched exactly.
        // "False" and " 0" are therefore true, since neither case nor spaces are smoothed over.
        QTest::newRow("text 0") << text("0") << false;
        QTest::newRow("text false") << text("false") << false;
        QTest::newRow("empty text") << text("") << false;
        QTest::newRow("absent") << J() << false;
        QTest::newRow("text 1") << text("1") << true;
        QTest::newRow("text true") << text("true") << true;
        QTest::newRow("text no") << text("no") << true;
        QTest::newRow("text yes") << text("yes") << true;
        QTest::newRow("text False") << text("False") << true;
        QTest::newRow("text space 0") << text(" 0") << true;
        QTest::newRow("number 0") << number(0) << false;
        QTest::newRow("number 2") << number(2) << true;
        // A number is tested against zero before any rounding; truncated to an integer first, 0.5
        // would read as false.
        QTest::newRow("number 0.5") << number(0.5) << true;
        QTest::newRow("boolean true") << J(QJsonValue(true)) << true;
        QTest::newRow("boolean false") << J(QJsonValue(false)) << false;
        QTest::newRow("empty object") << parsed("{}") << false;
    }
    void readsFlags()
    {
        QFETCH(J, value);
        QFETCH(bool, expected);
        QCOMPARE(value.b(), expected);
    }

    void readsText_data()
    {
        QTest::addColumn<J>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << text("héllo") << u"héllo"_s;
        QTest::newRow("integer") << parsed("[42]").arr()[0] << u"42"_s;
        QTest::newRow("negative integer") << parsed("[-3]").arr()[0] << u"-3"_s;
        // This is 2 to the power 53 plus 1, which a double cannot hold: read through one, it would
        // end in 992. Whole numbers must therefore not pass through d() on their way to text.
        QTest::newRow("big integer stays exact") << parsed("[9007199254740993]").arr()[0] << u"9007199254740993"_s;
        QTest::newRow("whole float") << parsed("[2.0]").arr()[0] << u"2"_s;
        QTest::newRow("fraction") << parsed("[2.5]").arr()[0] << u"2.5"_s;
        QTest::newRow("short fraction") << number(0.1) << u"0.1"_s;
        QTest::newRow("huge float") << number(1e300) << u"1e+300"_s;
        // Flags read as 1 and 0, not as words, while the containers below give empty text.
        QTest::newRow("true") << J(QJsonValue(true)) << u"1"_s;
        QTest::newRow("false") << J(QJsonValue(false)) << u"0"_s;
        QTest::newRow("object") << parsed("{\"a\":1}") << QString();
        QTest::newRow("array") << parsed("[1]") << QString();
    }
    void readsText()
    {
        QFETCH(J, value);
        QFETCH(QString, expected);
        QCOMPARE(value.s(), expected);
    }

    void integerReadingNeverStops_data()
    {
        QTest::addColumn<J>("value");
        QTest::addColumn<qint64>("expected");
        // Converting a double outside the range of qint64 is undefined in C++, so i() has to clamp
        // such values to these ends and turn NaN into 0.
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("id as text") << text("42") << qint64(42);
        QTest::newRow("id as number") << number(42) << qint64(42);
        QTest::newRow("truncates toward zero") << number(-2.7) << qint64(-2);
        QTest::newRow("missing") << J() << qint64(0);
        QTest::newRow("nan") << text("nan") << qint64(0);
        QTest::newRow("inf") << text("inf") << max;
        QTest::newRow("-inf") << text("-inf") << min;
        QTest::newRow("huge") << text("1e30") << max;
        QTest::newRow("huge negative") << number(-1e30) << min;
        // As a double this number rounds up to 2 to the power 63, one past the range, and it must
        // still come out as the maximum.
        QTest::newRow("largest integer") << parsed("[9223372036854775807]").arr()[0] << max;
    }
    void integerReadingNeverStops()
    {
        QFETCH(J, value);
        QFETCH(qint64, expected);
        QCOMPARE(value.i(), expected);
    }

    void decodesOnlyObjectsAndArrays_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("present");
        QTest::newRow("object") << QByteArray("{\"ok\":true}") << true;
        QTest::newRow("array") << QByteArray("[]") << true;
        // Bare values are valid JSON, yet they count as absent here, just like a page of HTML or a
        // body that was cut short.
        QTest::newRow("bare number") << QByteArray("42") << false;
        QTest::newRow("bare text") << QByteArray("\"x\"") << false;
        QTest::newRow("bare null") << QByteArray("null") << false;
        QTest::newRow("bare true") << QByteArray("true") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("html") << QByteArray("<html><body>Maintenance</body></html>") << false;
        QTest::newRow("truncated") << QByteArray("{\"ok\":tr") << false;
    }
    void decodesOnlyObjectsAndArrays()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, present);
        QCOMPARE(!J::parse(body).absent(), present);
    }

    void writesCompactJson()
    {
        QCOMPARE(J().json(), "null");
        QCOMPARE(parsed("{ \"a\" : [1, \"é\"] }").json(), QByteArray("{\"a\":[1,\"é\"]}"));
        QCOMPARE(text("x").json(), "\"x\"");
    }

    void apiErrorText_data()
    {
        QTest::addColumn<J>("data");
        QTest::addColumn<QString>("expected");
        // An empty message counts as missing and the next member is tried, so "" with a msg gives
        // the msg. When nothing is usable, a fixed sentence is shown, so the text is not empty in
        // these rows.
        QTest::newRow("message before error")
            << parsed("{\"message\":\"Trop tard\",\"error\":\"late\"}") << u"Trop tard"_s;
        QTest::newRow("empty message, msg") << parsed("{\"message\":\"\",\"msg\":\"Pseudo pris\"}") << u"Pseudo pris"_s;
        QTest::newRow("only error") << parsed("{\"error\":\"csrf\"}") << u"csrf"_s;
        QTest::newRow("numeric message") << parsed("{\"message\":12}") << u"12"_s;
        QTest::newRow("none") << parsed("{\"ok\":false}") << u"Réessaie dans un instant."_s;
        QTest::newRow("absent body") << J() << u"Réessaie dans un instant."_s;
    }
    void apiErrorText()
    {
        QFETCH(J, data);
        QFETCH(QString, expected);
        // The code "x" and the status 400 must not show up in the text. The outer parentheses
        // protect the commas inside the braces from the macro.
        QCOMPARE((ApiError{u"x"_s, 400, data}.text()), expected);
    }

    // Every file of a public JSON parsing suite goes through decoding and every accessor.
    void survivesTheParsingSuite()
    {
        // The folder of the suite comes from a macro that the build has to define.
        QDirIterator files(QStringLiteral(VELMORA_JSON_SUITE), {u"*.json"_s}, QDir::Files);
        int count = 0;
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const J j = J::parse(bytes);
            // The count is ignored: what matters is that every reader comes back, whatever the
            // file held.
            walk(j);
            // Files the suite says must be accepted decode to a value when they hold an object or array.
            const QString name = files.fileName();
            // Files starting with y_ must be accepted, but those with a bare value at the top are
            // left out because J::parse refuses them. Trimming lets white space before the first
            // bracket pass.
            if (name.startsWith(u"y_") && (bytes.trimmed().startsWith('{') || bytes.trimmed().startsWith('[')))
                QVERIFY2(!j.absent(), qPrintable(name));
            ++count;
        }
        // A wrong or empty folder would skip the loop and pass without having tested anything.
        QVERIFY(count > 300);
    }
};

QTEST_GUILESS_MAIN(JTest)
#include "JTest.moc"

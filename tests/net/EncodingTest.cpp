// SPDX-License-Identifier: GPL-3.0-or-later
#include "PercentEncode.h"
#include "Site.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Pins down how text is escaped for addresses and form bodies. The table for percentEncode shows
// letters, digits and combining marks of several scripts staying raw, while spaces, symbols and
// reserved characters become the %XX of their UTF-8 bytes. Site::formBody is then checked for
// joining encoded fields.
class EncodingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void percentEncodes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unreserved stay") << u"AZaz09-._~"_s << u"AZaz09-._~"_s;
        QTest::newRow("space is %20") << u"a b"_s << u"a%20b"_s;
        QTest::newRow("reserved") << u"+&=/?#%"_s << u"%2B%26%3D%2F%3F%23%25"_s;
        QTest::newRow("accented letters stay") << u"éçü"_s << u"éçü"_s;
        QTest::newRow("other scripts stay") << u"Ωжあ中٣"_s << u"Ωжあ中٣"_s;
        QTest::newRow("combining mark stays") << u"e\u0301"_s << u"e\u0301"_s;
        QTest::newRow("emoji escaped") << u"😀"_s << u"%F0%9F%98%80"_s;
        QTest::newRow("symbols escaped") << u"€©"_s << u"%E2%82%AC%C2%A9"_s;
        QTest::newRow("punctuation escaped") << u"«»!"_s << u"%C2%AB%C2%BB%21"_s;
        QTest::newRow("colon of a time") << u"12:00:00Z"_s << u"12%3A00%3A00Z"_s;
        QTest::newRow("control characters") << u"\n\t"_s << u"%0A%09"_s;
        QTest::newRow("empty") << QString() << QString();
        // A lone surrogate has no UTF-8 form, so the replacement character stands in, whose bytes
        // are EF BF BD.
        QTest::newRow("unpaired surrogate escaped as U+FFFD")
            << QString(u"a&b=\xD800"_s) << QString(u"a%26b%3D%EF%BF%BD"_s);
    }
    void percentEncodes()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(percentEncode(input), expected);
    }

    void formBodyKeepsOrderAndRawLetters()
    {
        QCOMPARE(Site::formBody({{u"msg"_s, u"a b&c=é"_s}}), QByteArray("msg=a%20b%26c%3D\xC3\xA9"));
        // Fields are a list, not a map: the repeated a keeps both values in order, and a null
        // value still leaves "to=".
        QCOMPARE(Site::formBody({{u"a"_s, u"1"_s}, {u"a"_s, u"2"_s}, {u"to"_s, QString()}}), QByteArray("a=1&a=2&to="));
        QCOMPARE(Site::formBody({}), QByteArray());
    }
};

QTEST_GUILESS_MAIN(EncodingTest)
#include "EncodingTest.moc"

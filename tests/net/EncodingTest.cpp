#include "PercentEncode.h"
#include "Site.h"

#include <QTest>

class EncodingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void percentEncodes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unreserved stay") << u"AZaz09-._~"_qs << u"AZaz09-._~"_qs;
        QTest::newRow("space is %20") << u"a b"_qs << u"a%20b"_qs;
        QTest::newRow("reserved") << u"+&=/?#%"_qs << u"%2B%26%3D%2F%3F%23%25"_qs;
        QTest::newRow("accented letters stay") << u"éçü"_qs << u"éçü"_qs;
        QTest::newRow("other scripts stay") << u"Ωжあ中٣"_qs << u"Ωжあ中٣"_qs;
        QTest::newRow("combining mark stays") << u"e\u0301"_qs << u"e\u0301"_qs;
        QTest::newRow("emoji escaped") << u"😀"_qs << u"%F0%9F%98%80"_qs;
        QTest::newRow("symbols escaped") << u"€©"_qs << u"%E2%82%AC%C2%A9"_qs;
        QTest::newRow("punctuation escaped") << u"«»!"_qs << u"%C2%AB%C2%BB%21"_qs;
        QTest::newRow("colon of a time") << u"12:00:00Z"_qs << u"12%3A00%3A00Z"_qs;
        QTest::newRow("control characters") << u"\n\t"_qs << u"%0A%09"_qs;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("unpaired surrogate escaped as U+FFFD")
            << QString(u"a&b=\xD800"_qs) << QString(u"a%26b%3D%EF%BF%BD"_qs);
    }
    void percentEncodes()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(percentEncode(input), expected);
    }

    void formBodyKeepsOrderAndRawLetters()
    {
        QCOMPARE(Site::formBody({{u"msg"_qs, u"a b&c=é"_qs}}), QByteArray("msg=a%20b%26c%3D\xC3\xA9"));
        QCOMPARE(Site::formBody({{u"a"_qs, u"1"_qs}, {u"a"_qs, u"2"_qs}, {u"to"_qs, QString()}}),
                 QByteArray("a=1&a=2&to="));
        QCOMPARE(Site::formBody({}), QByteArray());
    }
};

QTEST_GUILESS_MAIN(EncodingTest)
#include "EncodingTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// How Vast reads documents: the rules of each step over small documents. VastHostileTest holds the
// documents built to make a regular-expression reader hang.

#include "Clock.h"
#include "Vast.h"
#include "VastDocuments.h"

#include <QDateTime>
#include <QSet>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace VastDocuments;

namespace {

// Returns the text between the first id=" and the next double quote, so the ad must carry a
// double-quoted id, and its own must come first. A missing ad gives an empty string, which lets a
// data row expect "no ad" with QString().
QString idOf(const std::optional<QString> &ad)
{
    if (!ad)
        return {};
    const qsizetype at = ad->indexOf(u"id=\"") + 4;
    return ad->mid(at, ad->indexOf(u'"', at) - at);
}

// Turns a missing value into an invalid QVariant, so a comparison tells "no value" apart from 0.0.
// The skip rows depend on that: "5" gives none while "abc%" gives 0.0.
QVariant seconds(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

class VastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a document and what one parse of it must leave behind. An invalid QVariant in
    // next or skipOffset means the value is absent, and a duration of 30.0 is what an ad holds
    // when no duration was taken from the document.
    void parseReadsOneDocument_data()
    {
        QTest::addColumn<QString>("doc");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QVariant>("next");
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QVariant>("skipOffset");
        QTest::addColumn<QString>("clickThrough");
        const QString media = mp4(1280, cdn + u"a.mp4");
        const QString a = cdn + u"a.mp4";
        // Builds a document with one inline ad whose MP4 is the same in each row, so a row varies
        // just the duration, the clicks or the attributes.
        const auto linear = [&](const QString &inside, const QString &attributes = {}) {
            return vast(inlineAd(u"a"_s, inside + media, attributes));
        };
        const QVariant none;

        QTest::newRow("inline") << linear(duration(u"00:00:15"_s)) << true << none << a << 15.0 << none << QString();
        // 1 * 3600 + 2 * 60 + 3.5 = 3723.5 seconds.
        QTest::newRow("duration with hours and fraction")
            << linear(duration(u"1:02:03.5"_s)) << true << none << a << 3723.5 << none << QString();
        // Vast::hms refuses a line break, as its own rows show, so the element's content has to be
        // trimmed before it gets there.
        QTest::newRow("duration padded") << linear(u"<Duration>\n  00:00:20 \n</Duration>"_s) << true << none << a
                                         << 20.0 << none << QString();
        QTest::newRow("no duration") << linear({}) << true << none << a << 30.0 << none << QString();
        QTest::newRow("duration unreadable")
            << linear(duration(u"15s"_s)) << true << none << a << 30.0 << none << QString();
        // 277777 * 3600 + 46 * 60 + 40 is exactly 1000000000, which is refused and leaves the
        // default. One second less, in the next row, is accepted, so the limit itself is excluded.
        QTest::newRow("duration of 10^9 s")
            << linear(duration(u"277777:46:40"_s)) << true << none << a << 30.0 << none << QString();
        QTest::newRow("duration just under 10^9 s")
            << linear(duration(u"277777:46:39"_s)) << true << none << a << 999999999.0 << none << QString();

        const QString twenty = duration(u"00:00:20"_s);
        // The leading space separates the attribute from what stands before it in the tag. The ad
        // lasts 20 s, so 25% must come out as 5.0 and 12.5% as 2.5.
        const auto skip = [&](const QString &offset) { return linear(twenty, u" skipoffset=\"" + offset + u'"'); };
        QTest::newRow("skip 25% of 20 s") << skip(u"25%"_s) << true << none << a << 20.0 << QVariant(5.0) << QString();
        QTest::newRow("skip 12.5% of 20 s")
            << skip(u"12.5%"_s) << true << none << a << 20.0 << QVariant(2.5) << QString();
        QTest::newRow("skip 00:00:05") << skip(u"00:00:05"_s) << true << none << a << 20.0 << QVariant(5.0)
                                       << QString();
        QTest::newRow("skip 00:00:05.250")
            << skip(u"00:00:05.250"_s) << true << none << a << 20.0 << QVariant(5.25) << QString();
        // An offset without a percent sign has to be a full hh:mm:ss time. A bare number is no
        // offset at all, rather than 5 seconds.
        QTest::newRow("skip bare 5") << skip(u"5"_s) << true << none << a << 20.0 << none << QString();
        // The percent sign alone decides that this is a percentage. When its number can't be read
        // the offset is 0.0, present but zero, and not absent.
        QTest::newRow("skip unreadable percent")
            << skip(u"abc%"_s) << true << none << a << 20.0 << QVariant(0.0) << QString();
        QTest::newRow("skip nan percent") << skip(u"nan%"_s) << true << none << a << 20.0 << QVariant(0.0) << QString();
        // With no Duration the percentage is taken of the default: 10% of 30 s is 3.0. The row
        // also covers an attribute in single quotes.
        QTest::newRow("skip percent of the default 30 s")
            << linear({}, u" skipoffset='10%'"_s) << true << none << a << 30.0 << QVariant(3.0) << QString();
        // The same attribute on Creative must not count, so a search for skipoffset over the whole
        // ad would break this row.
        QTest::newRow("skipoffset on another element")
            << vast(inlineAd(u"a"_s, twenty + media).replace(u"<Creative>"_s, u"<Creative skipoffset=\"00:00:05\">"_s))
            << true << none << a << 20.0 << none << QString();

        // Two click-throughs, of which the first wins. It is padded inside its CDATA and holds an
        // &amp;, so the expected address shows both the trimming and the decoding.
        const QString click =
            u"<VideoClicks><ClickThrough><![CDATA[ https://shop.example/?a=1&amp;b=2 ]]></ClickThrough>"
            "<ClickThrough>https://second.example/</ClickThrough></VideoClicks>"_s;
        QTest::newRow("first click-through, cleaned")
            << linear(click) << true << none << a << 30.0 << none << u"https://shop.example/?a=1&b=2"_s;

        // A wrapper isn't the end of the chain: done is false and next holds the cleaned address
        // of the document to fetch. The media URL stays empty and the duration keeps its default.
        QTest::newRow("wrapper") << vast(
            wrapperAd(u"w"_s, u"<VASTAdTagURI><![CDATA[ http://ads.example/next?x=1&amp;y=2 ]]></VASTAdTagURI>"_s))
                                 << false << QVariant(u"http://ads.example/next?x=1&y=2"_s) << QString() << 30.0 << none
                                 << QString();
        // Here done is false and next is absent too. A caller has to check next before following
        // it, since done alone doesn't promise an address.
        QTest::newRow("wrapper without tag URI") << vast(wrapperAd(u"w"_s, u"<AdSystem>x</AdSystem>"_s)) << false
                                                 << none << QString() << 30.0 << none << QString();
        // The MP4 inside a wrapper is ignored: mediaUrl stays empty and the chain goes on to the
        // tag URI.
        QTest::newRow("wrapper with media files")
            << vast(wrapperAd(u"w"_s, media + u"<VASTAdTagURI>http://n.example/</VASTAdTagURI>")) << false
            << QVariant(u"http://n.example/"_s) << QString() << 30.0 << none << QString();
        // A document with no ad ends the chain like a finished one. What tells them apart is the
        // empty mediaUrl, not the returned step.
        QTest::newRow("not VAST") << u"<html><body>Maintenance</body></html>"_s << true << none << QString() << 30.0
                                  << none << QString();
        QTest::newRow("empty VAST") << u"<VAST version=\"3.0\"/>"_s << true << none << QString() << 30.0 << none
                                    << QString();
        // The document says 20 s, yet the expected duration is 30.0: when no media URL can be
        // used, the ad's duration isn't taken over either.
        QTest::newRow("no http URL") << vast(inlineAd(u"a"_s, twenty + mp4(1280, u"/ads/a.mp4"_s))) << true << none
                                     << QString() << 30.0 << none << QString();
        // Element names, attribute names and the MIME type match in any case. MediaFile keeps its
        // usual spelling here because a lower-case one yields no URL, as a bestMedia row shows.
        QTest::newRow("tags in another case")
            << u"<vast><ad id=\"a\"><inline><linear SKIPOFFSET='00:00:02'><DURATION>00:00:10</DURATION>"
               "<MediaFile TYPE='VIDEO/MP4' WIDTH='640'>http://x.example/a.mp4</MediaFile></linear></inline></ad></vast>"_s
            << true << none << u"http://x.example/a.mp4"_s << 10.0 << QVariant(2.0) << QString();
    }
    void parseReadsOneDocument()
    {
        QFETCH(QString, doc);
        QFETCH(bool, done);
        QFETCH(QVariant, next);
        QFETCH(QString, mediaUrl);
        QFETCH(double, duration);
        QFETCH(QVariant, skipOffset);
        QFETCH(QString, clickThrough);
        VastAd ad;
        // The ad starts fresh for each row, because parse adds to the object it is given instead
        // of returning a new one.
        const Vast::Step step = Vast::parse(doc, ad, false);
        QCOMPARE(step.done, done);
        QCOMPARE(step.next ? QVariant(*step.next) : QVariant(), next);
        QCOMPARE(ad.mediaUrl, mediaUrl);
        QCOMPARE(ad.duration, duration);
        QCOMPARE(seconds(ad.skipOffset), skipOffset);
        QCOMPARE(ad.clickThrough, clickThrough);
    }

    // A chain is read by passing the same ad to parse once per document. Addresses pile up in it,
    // the wrapper's before those of the inline ad, and nothing gathered earlier is replaced.
    void parseGathersAddressesAcrossTheChain()
    {
        const QString wrapper =
            vast(wrapperAd(u"w"_s,
                           u"<Impression>http://w/imp</Impression><Error>http://w/err?c=[ERRORCODE]</Error>"
                           "<Tracking event=\"start\">http://w/start</Tracking>"
                           "<ClickTracking>http://w/click</ClickTracking>"
                           "<VASTAdTagURI>http://next/</VASTAdTagURI>"_s));
        // Each line tests one rule: attributes in another order and in single quotes, CDATA with
        // an entity, an event name in another case, an empty address, white space around the
        // equals sign, and a missing event. The empty one and the one without an event must leave
        // no trace in the result.
        const QString tracking =
            u"<TrackingEvents>"
            "<Tracking event=\"start\">http://i/start1</Tracking>"
            "<Tracking offset=\"00:00:05\" event='progress'> <![CDATA[http://i/p?a=1&amp;b=2]]> </Tracking>"
            "<Tracking event=\"Start\">http://i/Start</Tracking>"
            "<Tracking event=\"start\"></Tracking>"
            "<Tracking\n  event = \"start\" >http://i/start2</Tracking>"
            "<Tracking>http://i/no-event</Tracking>"
            "</TrackingEvents>"_s;
        // The self-closing and the blank Impression are dropped. In the Error, the macro's own
        // bracket stands right before the end of the CDATA, so three brackets meet and the first
        // must stay part of the address.
        const QString inLine =
            vast(inlineAd(u"i"_s,
                          duration(u"00:00:15"_s) + tracking + mp4(1280, cdn + u"i.mp4")
                              + u"<VideoClicks><ClickTracking>http://i/click</ClickTracking></VideoClicks>",
                          {},
                          u"<Impression id=\"1\">http://i/imp1</Impression><Impression/>"
                          "<Impression> </Impression><Impression>http://i/imp2</Impression>"
                          "<Error><![CDATA[http://i/err?c=[ERRORCODE]]]></Error>"_s));
        // The order of the two calls sets the order of the lists below.
        VastAd ad;
        QVERIFY(!Vast::parse(wrapper, ad, false).done);
        QVERIFY(Vast::parse(inLine, ad, false).done);
        QCOMPARE(ad.impressions, QStringList({u"http://w/imp"_s, u"http://i/imp1"_s, u"http://i/imp2"_s}));
        QCOMPARE(ad.errors, QStringList({u"http://w/err?c=[ERRORCODE]"_s, u"http://i/err?c=[ERRORCODE]"_s}));
        QCOMPARE(ad.clickTracking, QStringList({u"http://w/click"_s, u"http://i/click"_s}));
        // Event names keep their case, so "Start" and "start" are separate keys. Under "start" the
        // wrapper's address comes first, then the inline ones in document order.
        const QMap<QString, QStringList> expected{
            {u"start"_s, {u"http://w/start"_s, u"http://i/start1"_s, u"http://i/start2"_s}},
            {u"progress"_s, {u"http://i/p?a=1&b=2"_s}},
            {u"Start"_s, {u"http://i/Start"_s}}};
        QCOMPARE(ad.tracking, expected);
    }

    // The id column names the ad that must be picked, and an empty id means that none may be.
    void pick_data()
    {
        QTest::addColumn<QString>("doc");
        QTest::addColumn<bool>("preferShort");
        QTest::addColumn<QString>("id");
        // With preferShort the 15 s ad wins although it comes second. Without it, the first usable
        // ad wins whatever its length.
        const QString thirtyThenFifteen = vast(timedAd(u"a30"_s, u"00:00:30"_s) + timedAd(u"a15"_s, u"00:00:15"_s));
        QTest::newRow("30 s then 15 s, short wanted") << thirtyThenFifteen << true << u"a15"_s;
        QTest::newRow("30 s then 15 s, first wanted") << thirtyThenFifteen << false << u"a30"_s;
        // Both last 15 seconds though they are written differently, so lengths are compared as
        // numbers, and on a tie the earlier ad stays.
        QTest::newRow("equal durations") << vast(timedAd(u"x"_s, u"00:00:15"_s) + timedAd(u"y"_s, u"0:0:15.0"_s))
                                         << true << u"x"_s;
        // The lengths fall from ad to ad, so a search that stopped at the first shorter one would
        // return y instead of z.
        QTest::newRow("shortest last") << vast(timedAd(u"x"_s, u"00:00:20"_s) + timedAd(u"y"_s, u"00:00:10"_s)
                                               + timedAd(u"z"_s, u"00:00:05"_s))
                                       << true << u"z"_s;
        const QString wrapper = wrapperAd(u"w"_s, u"<VASTAdTagURI>http://n/</VASTAdTagURI>"_s);
        // An ad without a known length loses to one that has a length, even ten minutes.
        QTest::newRow("a wrapper has no length") << vast(wrapper + timedAd(u"i"_s, u"00:10:00"_s)) << true << u"i"_s;
        // A wrapper has no media of its own but still counts as usable, so it wins by being first.
        QTest::newRow("a wrapper is usable") << vast(wrapper + timedAd(u"i"_s, u"00:00:10"_s)) << false << u"w"_s;
        // "15 s" isn't hh:mm:ss and counts as unknown instead of 15, so the ad of 99 hours is the
        // shortest one known.
        QTest::newRow("unreadable duration has no length")
            << vast(timedAd(u"x"_s, u"15 s"_s) + timedAd(u"y"_s, u"99:00:00"_s)) << true << u"y"_s;
        QTest::newRow("ads without MP4 are passed over")
            << vast(inlineAd(u"webm"_s, mediaFile(u"type=\"video/webm\""_s, cdn + u"a.webm"))
                    + inlineAd(u"vpaid"_s, mediaFile(u"type=\"video/mp4\" apiFramework=\"VPAID\""_s, cdn + u"v.mp4"))
                    + timedAd(u"ok"_s, u"00:00:30"_s))
            << false << u"ok"_s;
        // Usability asks for an MP4 file and doesn't look at its address. The picked ad can
        // therefore still end with an empty mediaUrl, as in the "no http URL" row of parse.
        QTest::newRow("an MP4 without http URL still makes it usable")
            << vast(inlineAd(u"rel"_s, mp4(1280, u"a.mp4"_s)) + timedAd(u"ok"_s, u"00:00:30"_s)) << false << u"rel"_s;
        QTest::newRow("no usable ad") << vast(inlineAd(u"webm"_s, mediaFile(u"type='video/webm'"_s, cdn))) << false
                                      << QString();
        // The name must end after "Ad", and a line break ends it as well as a space. mid(11) cuts
        // off the 11 characters of <Ad id="i"> so that the hand-written opening tag takes its
        // place.
        QTest::newRow("AdSystem is not an Ad")
            << u"<AdSystem>x</AdSystem><Ad\nid=\"n\">"_s + inlineAd(u"i"_s, mp4(1, cdn)).mid(11) << false << u"n"_s;
        // Nesting isn't tracked: the ad that starts at "a" stops at the first </Ad>, before the
        // MP4. What is left has no media, so nothing is picked.
        QTest::newRow("an Ad ends at its first closing tag")
            << u"<Ad id=\"a\"><Ad id=\"b\"></Ad>" + mp4(640, cdn) + u"</Ad>" << false << QString();
    }
    void pick()
    {
        QFETCH(QString, doc);
        QFETCH(bool, preferShort);
        QFETCH(QString, id);
        QCOMPARE(idOf(Vast::pick(doc, preferShort)), id);
    }

    // The file whose width is nearest to 1280 wins among the MP4 files with an http or https
    // address.
    void bestMedia_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("url");
        // Puts the width into the address, so a failed comparison shows which file was chosen.
        const auto at = [](int width) -> QString { return cdn + QString::number(width); };
        QTest::newRow("640, 1920, 1280") << mp4(640, at(640)) + mp4(1920, at(1920)) + mp4(1280, at(1280)) << at(1280);
        // Both widths are 280 away from 1280, so the earlier file wins. The next row swaps them to
        // show that order decides, not size.
        QTest::newRow("1000 and 1560 tie") << mp4(1000, at(1000)) + mp4(1560, at(1560)) << at(1000);
        QTest::newRow("1560 and 1000 tie") << mp4(1560, at(1560)) + mp4(1000, at(1000)) << at(1560);
        // 2600 is 1320 away from 1280, while a missing width counts as 0 and is 1280 away, so the
        // file without a width is nearer.
        QTest::newRow("no width counts as 0")
            << mp4(2600, at(2600)) + mediaFile(u"type=\"video/mp4\""_s, at(0)) << at(0);
        QTest::newRow("VPAID never") << mediaFile(u"type='video/mp4' width='1280' apiFramework = 'VPAID'"_s, at(1))
                + mp4(1920, at(1920)) << at(1920);
        QTest::newRow("only VPAID") << mediaFile(u"apiFramework=\"VPAID\" type=\"video/mp4\" width=\"1280\""_s, at(1))
                                    << QString();
        QTest::newRow("WebM passed over")
            << mediaFile(u"type=\"video/webm\" width=\"1280\""_s, at(1)) + mp4(640, at(640)) << at(640);
        QTest::newRow("only WebM") << mediaFile(u"type=\"video/webm\" width=\"1280\""_s, at(1)) << QString();
        QTest::newRow("JavaScript passed over")
            << mediaFile(u"type=\"application/javascript\" width=\"1280\""_s, at(1)) << QString();
        QTest::newRow("CDATA, spaces, entity")
            << mp4(1280, u"\n  <![CDATA[  http://cdn.example/a.mp4?x=1&amp;y=2 ]]>\n"_s)
            << u"http://cdn.example/a.mp4?x=1&y=2"_s;
        // The scheme is matched in any case, and the address comes back as it was written.
        QTest::newRow("upper-case scheme")
            << mp4(1280, u"HTTPS://CDN.example/A.mp4"_s) << u"HTTPS://CDN.example/A.mp4"_s;
        // The first file has the ideal width but a foreign scheme. Addresses are therefore
        // filtered before widths are compared; otherwise this row would give an empty result
        // instead of the file of width 300.
        QTest::newRow("scheme that only begins with http")
            << mp4(1280, u"httpfoo://cdn.example/a.mp4"_s) + mp4(300, at(300)) << at(300);
        QTest::newRow("http without a host") << mp4(1280, u"http:/a.mp4"_s) << QString();
        QTest::newRow("relative URL passed over") << mp4(1280, u"/ads/a.mp4"_s) + mp4(300, at(300)) << at(300);
        // Unlike the other names, MediaFile is matched in its exact case when the address is read.
        QTest::newRow("lower-case tag keeps its URL unread")
            << u"<mediafile type=\"video/mp4\" width=\"1280\">http://cdn.example/a.mp4</mediafile>"_s << QString();
        QTest::newRow("none") << QString() << QString();
    }
    void bestMedia()
    {
        QFETCH(QString, files);
        QFETCH(QString, url);
        QCOMPARE(Vast::bestMedia(u"<Ad><InLine><MediaFiles>" + files + u"</MediaFiles></InLine></Ad>"), url);
    }

    // The contents come back cleaned, in document order, and without the empty ones.
    void all_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("contents");
        QTest::newRow("attributes, CDATA, empties dropped")
            << u"<Impression id=\"1\">a</Impression><Impression/><Impression></Impression><Impression>"
               "<![CDATA[ b ]]></Impression><Impression\tid='x'>c</Impression>"_s
            << QStringList({u"a"_s, u"b"_s, u"c"_s});
        // A longer name with the same beginning doesn't match. Case is ignored, even between an
        // opening tag and its closing tag.
        QTest::newRow("other names and cases")
            << u"<ImpressionX>no</ImpressionX><IMPRESSION>yes</impression>"_s << QStringList({u"yes"_s});
        // Elements aren't nested: the content runs to the first closing tag, the inner opening tag
        // stays in it as text, and the rest is passed over.
        QTest::newRow("content up to the first closing tag")
            << u"<Impression>a<Impression>b</Impression>c</Impression>"_s << QStringList({u"a<Impression>b"_s});
        QTest::newRow("unclosed") << u"<Impression>a<Impression>b"_s << QStringList();
        // The first > belongs to the closing tag, so the opening tag swallows it. No closing tag
        // is left after that, and nothing is returned.
        QTest::newRow("opening tag never closed") << u"<Impression a=\"1\" </Impression>"_s << QStringList();
        // The attribute holds </Impression without a > of its own. The opening tag runs on to its
        // first >, and the search for the closing tag begins after it.
        QTest::newRow("closing tag inside an attribute")
            << u"<Impression a=\"</Impression\">x</Impression>"_s << QStringList({u"x"_s});
    }
    void all()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, contents);
        QCOMPARE(Vast::all(text, u"Impression"_s), contents);
    }

    void hms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("hh:mm:ss") << u"00:00:15"_s << QVariant(15.0);
        QTest::newRow("fraction") << u"00:00:15.5"_s << QVariant(15.5);
        QTest::newRow("single digits") << u"1:02:03.5"_s << QVariant(3723.5);
        // 100 * 3600 + 61 * 60 + 120 = 363780. The number of digits is free, and minutes and
        // seconds may go past 59.
        QTest::newRow("many digits") << u"0100:0061:0000120"_s << QVariant(363780.0);
        QTest::newRow("spaces and tabs trimmed") << u" \t00:00:05\t "_s << QVariant(5.0);
        // Spaces and tabs are trimmed here but line breaks aren't, so text taken from an element
        // has to be cleaned first.
        QTest::newRow("line break kept") << u"\n00:00:05"_s << QVariant();
        QTest::newRow("seconds only") << u"5"_s << QVariant();
        QTest::newRow("mm:ss") << u"00:05"_s << QVariant();
        // A fraction needs at least one digit before its point.
        QTest::newRow("bare fraction") << u"00:00:.5"_s << QVariant();
        QTest::newRow("sign") << u"-1:00:00"_s << QVariant();
        // These are digits to Unicode, but just 0 to 9 are accepted.
        QTest::newRow("other digits") << u"٠٠:٠٠:١٥"_s << QVariant();
        QTest::newRow("empty") << QString() << QVariant();
    }
    void hms()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QCOMPARE(seconds(Vast::hms(text)), value);
        // A missing text gives a missing value, so an absent attribute can be passed on without a
        // check.
        QCOMPARE(seconds(Vast::hms(std::nullopt)), QVariant());
    }

    void clean_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("CDATA and spaces") << u"\n  <![CDATA[  http://a/?x=1  ]]>\n"_s << u"http://a/?x=1"_s;
        // Once there is a CDATA section, the first one is the whole result: the text around it and
        // later sections are dropped.
        QTest::newRow("text around CDATA dropped") << u"x<![CDATA[a]]>y<![CDATA[b]]>"_s << u"a"_s;
        QTest::newRow("unclosed CDATA kept") << u"<![CDATA[a"_s << u"<![CDATA[a"_s;
        QTest::newRow("cdata in lower case") << u"<![cdata[a]]>"_s << u"a"_s;
        QTest::newRow("five entities") << u"&amp;&lt;&gt;&quot;&#39;"_s << u"&<>\"'"_s;
        // XML would leave an entity inside CDATA as it is. Here it is decoded, because addresses
        // come escaped in CDATA as well.
        QTest::newRow("entities inside CDATA") << u"<![CDATA[a&amp;b]]>"_s << u"a&b"_s;
        // Each entity is decoded once. Replacing &amp; first and the others after it would turn
        // &amp;lt; into < instead of &lt;.
        QTest::newRow("decoded once") << u"&amp;lt; &amp;amp; &amp;#39;"_s << u"&lt; &amp; &#39;"_s;
        QTest::newRow("other entities kept") << u"&nbsp;&#x27;&AMP;"_s << u"&nbsp;&#x27;&AMP;"_s;
        // Trimming covers Unicode white space such as the no-break space and the line separator,
        // but at the ends alone: the space between a and b stays.
        QTest::newRow("unicode spaces") << u"\u00A0\u2028a b\u3000"_s << u"a b"_s;
    }
    void clean()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(Vast::clean(text), cleaned);
    }

    // Checks which macros are filled in, that repeats of one macro within an address agree, and
    // that the cache numbers change from call to call.
    void macroReplacesTheMacros()
    {
        // The clock is held at 999 ms past the second, so a timestamp that rounded would show 06
        // instead of the 05 expected below.
        Clock::instance().setManual(QDateTime(QDate(2026, 12, 16), QTime(7, 40, 5, 999), Qt::UTC).toMSecsSinceEpoch());
        // Groups 1 to 4 take the cache numbers, and 5 to 7 the timestamp and the two macros that
        // must stay as written.
        const QRegularExpression shape(u"^a=(\\d+)&b=(\\d+)&c=(\\d+)&d=(\\d+)&t=(.*)&e=(.*)&l=(.*)$"_s);
        int sameAcrossMacros = 0;
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString url = Vast::macro(u"a=[CACHEBUSTING]&b=[CACHEBUSTING]&c=[CACHEBUSTER]&d=%%CACHEBUSTER%%"
                                            "&t=[TIMESTAMP]&e=[ERRORCODE]&l=[timestamp]"_s);
            const QRegularExpressionMatch m = shape.match(url);
            QVERIFY2(m.hasMatch(), qPrintable(url));
            // The same macro written twice in one address gets the same number, while the
            // differently spelled ones are compared further down.
            QCOMPARE(m.captured(1), m.captured(2));
            for (int n = 1; n <= 4; ++n) {
                QVERIFY(m.captured(n).size() <= 8);
                // At most eight digits and no leading zero: the number is written without padding.
                QVERIFY(m.captured(n) == u"0" || !m.captured(n).startsWith(u'0'));
            }
            // Counts how often two spellings share a number. With a draw of their own they should
            // practically never meet in 50 rounds, so the sum must be 0.
            sameAcrossMacros += int(m.captured(1) == m.captured(3)) + int(m.captured(3) == m.captured(4));
            seen.insert(m.captured(1));
            QCOMPARE(m.captured(5), u"2026-12-16T07%3A40%3A05Z"_s);
            // Without an error code the macro stays in place, so it can still be filled in later.
            // The lower-case timestamp stays because macro names are matched in their exact case.
            QCOMPARE(m.captured(6), u"[ERRORCODE]"_s);
            QCOMPARE(m.captured(7), u"[timestamp]"_s);
        }
        QCOMPARE(sameAcrossMacros, 0);
        // A fresh number is drawn per call. The limit is 40 of 50 so that a few chance repeats
        // wouldn't fail the test.
        QVERIFY(seen.size() > 40);
        // With a code given, each occurrence in the address is replaced.
        QCOMPARE(Vast::macro(u"http://e/?c=[ERRORCODE]&again=[ERRORCODE]"_s, u"303"_s), u"http://e/?c=303&again=303"_s);
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(VastTest)
#include "VastTest.moc"

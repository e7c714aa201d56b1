// SPDX-License-Identifier: GPL-3.0-or-later
// How Vast finds its elements: as a plain search would, but in bounded time over documents built to
// make a regular-expression reader hang.

#include "Vast.h"
#include "VastDocuments.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace VastDocuments;

// Checks that Vast's element reading gives the same results as plain regular-expression searches,
// and that it ends on documents that would make such searches retry endlessly. Random tag soup is
// read both ways and compared, first through all() and files(), then through parse(). The
// data-driven test then feeds parse() large malformed documents and checks which media address is
// chosen.
class VastHostileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesGivesEveryGroup()
    {
        const QRegularExpression pattern(u"<(a)(b)?>"_s, QRegularExpression::CaseInsensitiveOption);
        // Each match is a list with the whole match first, then every group. The optional (b)
        // takes no part in the first match, yet still has its place as a null string, so callers
        // can index a group without checking the size.
        QCOMPARE(Vast::matches(pattern, u"<A> <ab>"_s),
                 QList<QStringList>({{u"<A>"_s, u"A"_s, QString()}, {u"<ab>"_s, u"a"_s, u"b"_s}}));
        // A pattern that does not compile gives no matches, and so does an element name with an
        // open parenthesis in it, even when the text holds that very tag.
        QCOMPARE(Vast::matches(QRegularExpression(u"(unclosed"_s), u"(unclosed"_s), QList<QStringList>());
        QCOMPARE(Vast::all(u"<a(>x</a(>"_s, u"a("_s), QStringList());
    }

    // The elements are found by trying their patterns only where a match can begin;
    // over random tag soup this must find exactly what a plain global search of them finds.
    void elementsAreFoundAsAPlainSearchFindsThem()
    {
        // The pieces are halves of tags, attributes and quotes in mixed case, so that joining them
        // gives unclosed, overlapping and nested elements. "<ImpressionX>" is there because a
        // longer name must not pass for an Impression.
        const QStringList pieces{u"<Impression"_s,
                                 u"<Impression>"_s,
                                 u"</Impression>"_s,
                                 u"</IMPRESSION>"_s,
                                 u"<Tracking "_s,
                                 u"<Tracking>"_s,
                                 u"</Tracking>"_s,
                                 u"<tracking\n"_s,
                                 u"<MediaFile "_s,
                                 u"<MediaFile>"_s,
                                 u"</MediaFile>"_s,
                                 u"event='a'"_s,
                                 u"event=\"b\""_s,
                                 u"event = '"_s,
                                 u"EVENT="_s,
                                 u"x"_s,
                                 u"'"_s,
                                 u"\""_s,
                                 u">"_s,
                                 u"<"_s,
                                 u" "_s,
                                 u"  "_s,
                                 u"\t"_s,
                                 u"&amp;"_s,
                                 u"<![CDATA["_s,
                                 u"]]>"_s,
                                 u"<ImpressionX>"_s,
                                 u"/"_s};
        // The dot has to match line ends as well, since "<tracking\n" puts them inside the
        // contents that .*? runs over.
        const auto caseless =
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
        const QRegularExpression impression(u"<Impression(?:\\s[^>]*)?>(.*?)</Impression>"_s, caseless);
        const QRegularExpression tracking(
            u"<Tracking\\s+[^>]*event\\s*=\\s*[\"']([^\"']+)[\"'][^>]*>(.*?)</Tracking>"_s, caseless);
        const QRegularExpression mediaFile(u"<MediaFile[\\s>].*?</MediaFile>"_s, caseless);
        // The fixed seed makes every run read the same soups, so a failure can be repeated.
        QRandomGenerator random(20261216);
        for (int round = 0; round < 4000; ++round) {
            QString soup;
            // The upper bound is exclusive, so a soup has 2 to 39 pieces; the number is drawn
            // once, before the loop.
            for (int n = int(random.bounded(2, 40)); n > 0; --n)
                soup += pieces.at(random.bounded(int(pieces.size())));
            QStringList impressions;
            for (const QStringList &m : Vast::matches(impression, soup)) {
                // all() leaves out elements whose cleaned text is empty, so the expected list must
                // leave them out too.
                if (!Vast::clean(m.at(1)).isEmpty())
                    impressions.append(Vast::clean(m.at(1)));
            }
            QCOMPARE(Vast::all(soup, u"Impression"_s), impressions);
            QStringList files;
            for (const QStringList &m : Vast::matches(mediaFile, soup))
                files.append(m.at(0));
            QCOMPARE(Vast::files(soup), files);
            // An "</Ad>" within the soup would end the ad early, and parse() would read less than
            // the plain search does. replace() changes soup itself, so this step has to follow the
            // comparisons that use it.
            const QString wrapped = u"<Ad><Wrapper>" + soup.replace(u"</Ad>"_s, QString()) + u"</Ad>";
            QMap<QString, QStringList> events;
            for (const QStringList &m : Vast::matches(tracking, wrapped)) {
                // Addresses are grouped under the event name as it is written, in document order.
                // An event whose addresses are all empty must get no entry, because the maps are
                // compared whole.
                if (!Vast::clean(m.at(2)).isEmpty())
                    events[m.at(1)].append(Vast::clean(m.at(2)));
            }
            VastAd ad;
            Vast::parse(wrapped, ad, false);
            QVERIFY2(ad.tracking == events, qPrintable(wrapped));
        }
    }

    // Documents made to make a regular-expression reader retry every tag to the end of the text
    // (minutes each with a plain global search); reading them must simply end.
    void hostileDocumentsAreReadInBoundedTime_data()
    {
        QTest::addColumn<QString>("doc");
        QTest::addColumn<QString>("mediaUrl");
        // The size makes quadratic work show. 100,000 times the 12 characters of "<Impression>" is
        // 1.2 million characters; scanning from each tag to the end takes about 600,000 steps on
        // average, or 60 billion in all.
        constexpr int n = 100'000;
        // A playable ad, then the hostile part inside it, where every element of the ad is read.
        const auto inAd = [](const QString &hostile) -> QString {
            // The media file stands before the hostile part and its address is cdn itself, so
            // those rows expect cdn: the damage after it must not cost the ad its media.
            return u"<VAST><Ad><InLine>" + mp4(1, cdn) + hostile + u"</InLine></Ad></VAST>";
        };
        const auto times = [](const char16_t *text, int count) { return QStringView(text).toString().repeated(count); };
        QTest::newRow("unclosed ads") << times(u"<Ad>", n) << QString();
        QTest::newRow("unclosed wrappers") << times(u"<Ad><Wrapper>", n) << QString();
        QTest::newRow("nested ads") << times(u"<Ad><InLine>", n) + mp4(1, cdn) + times(u"</InLine></Ad>", n) << cdn;
        // All the ads last equally long and share one address, so the expected address is the same
        // with and without preferShort.
        QTest::newRow("many whole ads") << vast(timedAd(u"a"_s, u"00:00:15"_s).repeated(10'000)) << cdn + u"a.mp4";
        QTest::newRow("unclosed impressions") << inAd(times(u"<Impression>", n)) << cdn;
        QTest::newRow("impression tags never ended") << inAd(times(u"<Impression ", n) + u"</Impression>") << cdn;
        // The only ">" after the events is that of "</Tracking>", so the opening tag swallows it
        // and no closing tag is left. A plain search would then try each of the 100,000 events in
        // turn.
        QTest::newRow("tracking with endless events")
            << inAd(u"<Tracking" + times(u" event='a'", n) + u"</Tracking>") << cdn;
        QTest::newRow("tracking tags never ended")
            << inAd(times(u"<Tracking ", n) + u"event='" + times(u"x", n) + u"></Tracking>") << cdn;
        // Both \s+ and [^>]* can match these million spaces, so a plain search would try every way
        // of sharing them out before giving up.
        QTest::newRow("tracking spaces") << inAd(u"<Tracking" + times(u" ", 10 * n) + u"></Tracking>") << cdn;
        QTest::newRow("unclosed tracking") << inAd(times(u"<Tracking event='start'>x", n)) << cdn;
        QTest::newRow("unclosed media files") << inAd(times(u"<MediaFile type='video/mp4' width='1'>", n)) << cdn;
        QTest::newRow("unclosed CDATA") << inAd(u"<Impression>" + times(u"<![CDATA[", n) + u"</Impression>") << cdn;
        QTest::newRow("linear tags never ended") << inAd(times(u"<Linear ", n) + u"skipoffset=>'") << cdn;
        QTest::newRow("duration spaces") << inAd(u"<Duration>1" + times(u" ", 10 * n) + u"2</Duration>") << cdn;
    }
    void hostileDocumentsAreReadInBoundedTime()
    {
        QFETCH(QString, doc);
        QFETCH(QString, mediaUrl);
        // Both ways of choosing an ad are read. Each gets a fresh VastAd, because parse() adds to
        // the one it is given.
        for (bool preferShort : {false, true}) {
            VastAd ad;
            // No time is measured: a reader that hangs is caught by Qt Test's own time-out. The
            // rows without an ad must be done as well, with mediaUrl left empty.
            QVERIFY(Vast::parse(doc, ad, preferShort).done);
            QCOMPARE(ad.mediaUrl, mediaUrl);
        }
    }
};

QTEST_GUILESS_MAIN(VastHostileTest)
#include "VastHostileTest.moc"

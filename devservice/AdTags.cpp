// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdTags.h"

#include "DevService.h"

#include <QUrlQuery>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QByteArray xmlType = "application/xml; charset=utf-8";

// The templates are filled by plain text replacement of the $ names, so no such name may be the
// beginning of another.
const QString document = uR"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version="3.0">
$ADS</VAST>
)"_s;

// A linear inline ad as ad servers write them: some addresses in CDATA with spaces around, some
// with escaped ampersands, macros everywhere.
const QString inlineAd = uR"(  <Ad id="$ID">
    <InLine>
      <AdSystem>Velmora dev</AdSystem>
      <AdTitle>Annonce de démonstration</AdTitle>
      <Impression><![CDATA[ $PING?ev=impression&ad=$ID&cb=[CACHEBUSTING] ]]></Impression>
      <Error><![CDATA[$PING?ev=error&ad=$ID&code=[ERRORCODE]]]></Error>
      <Creatives>
        <Creative id="$ID-video">
          <Linear$SKIP>
            <Duration>$DURATION</Duration>
            <TrackingEvents>
              <Tracking event="creativeView">$PING?ev=creativeView&amp;ad=$ID</Tracking>
              <Tracking event="start"><![CDATA[$PING?ev=start&ad=$ID&t=[TIMESTAMP]]]></Tracking>
              <Tracking event="firstQuartile">$PING?ev=firstQuartile&amp;ad=$ID</Tracking>
              <Tracking event="midpoint">$PING?ev=midpoint&amp;ad=$ID</Tracking>
              <Tracking event="thirdQuartile">$PING?ev=thirdQuartile&amp;ad=$ID</Tracking>
              <Tracking event="complete">$PING?ev=complete&amp;ad=$ID</Tracking>
              <Tracking event="skip">$PING?ev=skip&amp;ad=$ID</Tracking>
            </TrackingEvents>
            <VideoClicks>
              <ClickThrough><![CDATA[$ORIGIN/abonnement/]]></ClickThrough>
              <ClickTracking>$PING?ev=click&amp;ad=$ID&amp;cb=[CACHEBUSTER]</ClickTracking>
            </VideoClicks>
            <MediaFiles>
$MEDIA            </MediaFiles>
          </Linear>
        </Creative>
      </Creatives>
    </InLine>
  </Ad>
)"_s;

// $NEXT sits in CDATA because the next address holds bare ampersands. The pings are outside CDATA
// and have theirs escaped.
const QString wrapperAd = uR"(  <Ad id="$ID">
    <Wrapper>
      <AdSystem>Velmora dev</AdSystem>
      <VASTAdTagURI><![CDATA[$NEXT]]></VASTAdTagURI>
      <Impression>$PING?ev=impression&amp;ad=$ID</Impression>
      <Error>$PING?ev=error&amp;ad=$ID&amp;code=[ERRORCODE]</Error>
      <Creatives>
        <Creative>
          <Linear>
            <TrackingEvents>
              <Tracking event="start">$PING?ev=start&amp;ad=$ID</Tracking>
              <Tracking event="complete">$PING?ev=complete&amp;ad=$ID</Tracking>
            </TrackingEvents>
            <VideoClicks>
              <ClickTracking>$PING?ev=click&amp;ad=$ID</ClickTracking>
            </VideoClicks>
          </Linear>
        </Creative>
      </Creatives>
    </Wrapper>
  </Ad>
)"_s;

// The height follows from a 16:9 width: 640 gives 360 and 1280 gives 720. `extra` must bring its
// own leading space, as it is set right against the height attribute.
QString mediaFile(const QString &type, int width, const QString &url, const QString &extra = {})
{
    return uR"(              <MediaFile delivery="progressive" type="%1" width="%2" height="%3"%4>
                <![CDATA[%5]]>
              </MediaFile>
)"_s.arg(type)
        .arg(width)
        .arg(width * 9 / 16)
        .arg(extra, url);
}

// The files of an ad of `seconds`: MP4 in three widths, listed so that the 1280 one is neither
// first nor last, beside a VPAID MP4 of the best width and WebM files that must all be passed over.
QString mediaFiles(const QString &origin, int seconds, AdTags::Media media)
{
    // Ends with an underscore so that a width can follow: 15 seconds and "1280.mp4" make
    // "/media/ads/ad15_1280.mp4".
    const QString base = u"%1/media/ads/ad%2_"_s.arg(origin).arg(seconds);
    const QString mp4 = u"video/mp4"_s;
    const QString webm = u"video/webm"_s;
    const QString vpaid = u" apiFramework=\"VPAID\""_s;
    switch (media) {
    case AdTags::Media::Mp4Widths:
        return mediaFile(mp4, 1280, base + u"1280_vpaid.mp4", vpaid) + mediaFile(webm, 1280, base + u"1280.webm")
            + mediaFile(mp4, 640, base + u"640.mp4") + mediaFile(mp4, 1920, base + u"1920.mp4")
            + mediaFile(mp4, 1280, base + u"1280.mp4")
            + mediaFile(u"application/javascript"_s, 1280, origin + u"/media/ads/vpaid.js", vpaid);
    case AdTags::Media::VpaidOnly:
        return mediaFile(mp4, 1280, base + u"1280_vpaid.mp4", vpaid)
            + mediaFile(u"application/javascript"_s, 1280, origin + u"/media/ads/vpaid.js", vpaid);
    case AdTags::Media::WebmOnly:
        return mediaFile(webm, 640, base + u"640.webm") + mediaFile(webm, 1280, base + u"1280.webm");
    // An ordinary MP4 except for its address, which has no origin.
    case AdTags::Media::RelativeUrl:
        return mediaFile(mp4, 1280, u"/media/ads/ad%1_1280.mp4"_s.arg(seconds));
    }
    // Each case returns. A new Media value needs its own case, since getting here is undefined
    // behaviour.
    Q_UNREACHABLE();
}

// 15 gives "00:00:15", and 90 gives "00:01:30". The hours are always 00, so the duration must stay
// under an hour.
QString clock(int seconds, bool millis)
{
    return u"00:%1:%2"_s.arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'))
        + (millis ? u".000"_s : QString());
}

// Takes the text by value, because replace() works in place and the templates are shared. The
// macros in square brackets are left as they are for the client to fill in.
QString withPings(QString text, const QString &origin, const QString &id)
{
    return text.replace(u"$PING"_s, origin + u"/vast/ping").replace(u"$ID"_s, id).replace(u"$ORIGIN"_s, origin);
}

QString wholeDocument(const QString &ads)
{
    return QString(document).replace(u"$ADS"_s, ads);
}

Reply xml(const QString &text)
{
    return Reply::bytes(text.toUtf8(), xmlType);
}

QString skipOffsetOf(const QString &query)
{
    // "hms" gives a time and "pct" a share of the duration, the two forms an offset can take: 25%
    // of a 15 s ad is 3.75 s. Anything else gives an empty text, which ad() turns into no
    // skipoffset attribute.
    const QString skip = QUrlQuery(query).queryItemValue(u"skip"_s);
    return skip == u"hms" ? u"00:00:05.000"_s : skip == u"pct" ? u"25%"_s : QString();
}

// A known document kind (what "/vast/KIND" serves), "inline" for anything else.
QString kindOf(const QString &to)
{
    // "inline" must stay first, being the fallback. "wrapper" is not listed, so a chain cannot be
    // sent back into another wrapper through "to".
    static const QStringList kinds{u"inline"_s,   u"pod"_s,   u"vpaid"_s, u"webm"_s,
                                   u"relative"_s, u"empty"_s, u"binary"_s};
    return kinds.contains(to) ? to : kinds.front();
}

// Each wrapper points to one of a lower depth, and the last to the document asked for. With
// depth=3&to=pod the client reads w3, w2 and w1, then "/vast/pod".
Reply wrapperAnswer(const QString &origin, const QString &query)
{
    const QUrlQuery q(query);
    // A missing or unreadable depth converts to 0 and is raised to 1, so there is at least one
    // wrapper. The upper bound keeps the chain finite and short.
    const int depth = qBound(1, q.queryItemValue(u"depth"_s).toInt(), 50);
    const QString to = kindOf(q.queryItemValue(u"to"_s));
    // "to" is carried along at each step, as the service keeps nothing about a chain between two
    // requests.
    const QString next = depth > 1
        ? u"%1/vast/wrapper?depth=%2&to=%3&cb=[CACHEBUSTING]"_s.arg(origin).arg(depth - 1).arg(to)
        : u"%1/vast/%2?cb=[CACHEBUSTING]"_s.arg(origin, to);
    return xml(AdTags::wrapperDocument(origin, u"w%1"_s.arg(depth), next));
}

Reply pixel()
{
    static const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    return Reply::bytes(gif, "image/gif");
}

} // namespace

void AdTags::addRoutes(DevService &service)
{
    // The origin is asked for at each request rather than when the routes are added. The handlers
    // hold a reference to the service, which must still exist when they run.
    const auto origin = [&service] { return service.origin(); };
    service.route(u"/vast/inline"_s, [origin](const RecordedRequest &r) {
        const QString d = QUrlQuery(r.query).queryItemValue(u"d"_s);
        // An unknown or missing length gives 15. The id carries the length, "i30" for instance, so
        // the pings of the three ads can be told apart.
        const int seconds = d == u"30" ? 30 : d == u"5" ? 5 : 15; // 5: short enough for whole breaks in tests
        return xml(inlineDocument(origin(), u"i%1"_s.arg(seconds), seconds, skipOffsetOf(r.query)));
    });
    service.route(u"/vast/wrapper"_s, [origin](const RecordedRequest &r) { return wrapperAnswer(origin(), r.query); });
    service.route(u"/vast/pod"_s, [origin](const RecordedRequest &) { return xml(podDocument(origin())); });
    // Inline ads with nothing playable, named after their path.
    for (const auto &[kind, media] : {std::pair{u"vpaid"_s, Media::VpaidOnly}, std::pair{u"webm"_s, Media::WebmOnly},
                                      std::pair{u"relative"_s, Media::RelativeUrl}}) {
        // Both values are copied into the handler, because the list that the loop variables refer
        // to is gone once the loop ends.
        service.route(u"/vast/" + kind, [origin, id = kind, media = media](const RecordedRequest &) {
            return xml(inlineDocument(origin(), id, 15, {}, media));
        });
    }
    // Well-formed XML with no ad in it, the way an ad server says that it has nothing to show.
    service.route(u"/vast/empty"_s, [](const RecordedRequest &) { return xml(u"<VAST version=\"3.0\"/>"_s); });
    // The bytes between the tags are not valid UTF-8. They are sent directly because xml() encodes
    // from a QString and could not produce them.
    service.route(u"/vast/binary"_s,
                  [](const RecordedRequest &) { return Reply::bytes("<VAST>\xC3\x28\xFF</VAST>", xmlType); });
    // The same image whatever the query: the event and the ad are named only in the address
    // requested.
    service.route(u"/vast/ping"_s, [](const RecordedRequest &) { return pixel(); });
}

QString AdTags::inlineDocument(const QString &origin, const QString &id, int seconds, const QString &skipOffset,
                               Media media)
{
    return wholeDocument(ad(origin, id, seconds, skipOffset, media));
}

QString AdTags::wrapperDocument(const QString &origin, const QString &id, const QString &next)
{
    // The next address goes in last, so withPings() does not search it and its contents reach the
    // client unchanged.
    return wholeDocument(withPings(wrapperAd, origin, id).replace(u"$NEXT"_s, next));
}

QString AdTags::podDocument(const QString &origin)
{
    // The 15 s ads tie; the first of them, written with milliseconds, is the shortest.
    return wholeDocument(ad(origin, u"p30"_s, 30, {}, Media::Mp4Widths)
                         + ad(origin, u"p15"_s, 15, {}, Media::Mp4Widths, true)
                         + ad(origin, u"p15b"_s, 15, {}, Media::Mp4Widths));
}

QString AdTags::ad(const QString &origin, const QString &id, int seconds, const QString &skipOffset, Media media,
                   bool millis)
{
    // The $SKIP text brings its own leading space; without an offset the tag closes up to a plain
    // "<Linear>". The media files already hold their full addresses, so they can go in after
    // withPings() has run.
    return withPings(inlineAd, origin, id)
        .replace(u"$SKIP"_s, skipOffset.isEmpty() ? QString() : u" skipoffset=\"%1\""_s.arg(skipOffset))
        .replace(u"$DURATION"_s, clock(seconds, millis))
        .replace(u"$MEDIA"_s, mediaFiles(origin, seconds, media));
}

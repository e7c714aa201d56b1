// SPDX-License-Identifier: GPL-3.0-or-later
// Vast against the development service's ad tags: whole chains, what each failure reports, and
// what ad-server requests carry.

#include "AdSession.h"
#include "Clock.h"
#include "ServiceFixture.h"
#include "Site.h"
#include "Vast.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Loads ads over HTTP from the development service and checks the merged ad, the requests the
// service recorded and the pings it received. A test typically scripts the answers for a path,
// runs Vast::load to its end and reads the recorded requests back. The service and the AdSession
// instance are shared by all tests, so init() lets earlier pings end before it resets the service.
// The metatype declared here lets lists of scripted answers be a test data column.
Q_DECLARE_METATYPE(QList<Scripted>)

namespace {

const QString ping = u"/vast/ping"_s;

// Gives an empty string when the item is missing, so a missing value and an empty one look alike.
// Percent-encoding is mostly decoded.
QString field(const RecordedRequest &r, const QString &name)
{
    return QUrlQuery(r.query).queryItemValue(name);
}

// The "ad" of each address, in order: ".../vast/ping?ev=start&ad=w5" gives "w5".
QStringList adsOf(const QStringList &urls)
{
    QStringList ads;
    // An address without an "ad" item still adds an empty string, so the result has one entry per
    // address and a comparison also checks their number.
    for (const QString &url : urls)
        ads.append(QUrlQuery(QUrl(url)).queryItemValue(u"ad"_s));
    return ads;
}

// Runs the event loop until the coroutine has finished, so a test can use the result at once. No
// value means that no ad was found or that the load failed.
std::optional<VastAd> load(const QString &tag, bool preferShort = false)
{
    return QCoro::waitFor(Vast::load(tag, preferShort));
}

} // namespace

// Uses the service that ServiceFixture provides. AdSession and Site are reached through
// process-wide functions, so anything a test leaves in them can reach the next one.
class VastLoadTest : public ServiceFixture
{
    Q_OBJECT
    QString at(const QString &path) const { return t->origin() + path; }

    // "ad:code" of every error ping received, once the pings sent have all ended.
    QStringList errorPings()
    {
        // Pings missing after the wait show in the caller's comparison.
        (void)QTest::qWaitFor([] { return AdSession::instance().pingsInFlight() == 0; }, 2 * AdSession::timeoutMs);
        QStringList seen;
        // The order is that of arrival at the service. Pings are sent side by side, so a caller
        // that expects several may have to sort.
        for (const RecordedRequest &r : service().requests(ping)) {
            if (field(r, u"ev"_s) == u"error")
                seen.append(field(r, u"ad"_s) + u':' + field(r, u"code"_s));
        }
        return seen;
    }

    // Every request except pings, in the order received, as "path?query". The question mark is
    // there even when the query is empty.
    QStringList documentsFetched()
    {
        QStringList paths;
        for (const RecordedRequest &r : service().requests()) {
            if (r.path != ping)
                paths.append(r.path + u'?' + r.query);
        }
        return paths;
    }

private Q_SLOTS:
    void initTestCase() { startService(); }
    // The order matters: a ping still on its way when the service is reset would be recorded among
    // the next test's requests.
    void init()
    {
        QTRY_COMPARE(AdSession::instance().pingsInFlight(), 0); // the last test's, answered or timed out
        t->reset();
    }

    void fiveWrappersThenTheInlineAd()
    {
        const std::optional<VastAd> ad = load(at(u"/vast/wrapper?depth=5"_s));
        QVERIFY(ad);
        // The outermost wrapper comes first and the inline ad last, because each document's
        // addresses are added after those already collected.
        const QStringList chain{u"w5"_s, u"w4"_s, u"w3"_s, u"w2"_s, u"w1"_s, u"i15"_s};
        QCOMPARE(adsOf(ad->impressions), chain);
        QCOMPARE(adsOf(ad->errors), chain);
        QCOMPARE(adsOf(ad->clickTracking), chain);
        QCOMPARE(adsOf(ad->tracking.value(u"start"_s)), chain);
        QCOMPARE(adsOf(ad->tracking.value(u"complete"_s)), chain);
        // Only the inline ad names a midpoint address; the wrappers add none.
        QCOMPARE(adsOf(ad->tracking.value(u"midpoint"_s)), QStringList{u"i15"_s});
        QCOMPARE(ad->mediaUrl, at(u"/media/ads/ad15_1280.mp4"_s));
        QCOMPARE(ad->duration, 15.0);
        QVERIFY(!ad->skipOffset);
        QCOMPARE(ad->clickThrough, at(u"/abonnement/"_s));
        // Macros stay for the pings to fill in.
        QVERIFY(ad->impressions.last().endsWith(u"&cb=[CACHEBUSTING]"));
        QVERIFY(ad->errors.last().endsWith(u"&code=[ERRORCODE]"));

        const QList<RecordedRequest> documents = service().requests();
        // Five wrappers and the inline ad. Pings would be counted here too, so this also shows
        // that none had arrived by now.
        QCOMPARE(documents.size(), 6);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(documents.at(i).path, u"/vast/wrapper"_s);
            // The depth falls by one with each wrapper: the first request has depth 5, the fifth
            // depth 1.
            QCOMPARE(field(documents.at(i), u"depth"_s), QString::number(5 - i));
        }
        QCOMPARE(documents.last().path, u"/vast/inline"_s);
        // Each wrapper's next address had its cache buster filled in.
        QVERIFY(QRegularExpression(u"^cb=\\d{1,8}$"_s).match(documents.last().query).hasMatch());
        QCOMPARE(errorPings(), QStringList()); // reporting an ad that plays is the ad break's work
    }

    // Past five wrappers the chain ends silently: no wrapper is told of an error.
    void sixWrappersEndSilently()
    {
        QVERIFY(!load(at(u"/vast/wrapper?depth=6"_s)));
        const QStringList fetched = documentsFetched();
        // The tag itself and five further addresses are fetched. The sixth document is again a
        // wrapper, the one with depth=1, and the inline ad it points to is not requested.
        QCOMPARE(fetched.size(), 6);
        QVERIFY(fetched.first().startsWith(u"/vast/wrapper?depth=6"));
        QVERIFY(fetched.last().startsWith(u"/vast/wrapper?depth=1&"));
        QCOMPARE(errorPings(), QStringList());
    }

    void theShortestAdWhenWanted()
    {
        QCOMPARE(adsOf(load(at(u"/vast/pod"_s), true).value().impressions), QStringList{u"p15"_s});
        QCOMPARE(adsOf(load(at(u"/vast/pod"_s), false).value().impressions), QStringList{u"p30"_s});
        // The preference must reach the document at the end of the chain, not just the first one
        // fetched.
        QCOMPARE(adsOf(load(at(u"/vast/wrapper?depth=1&to=pod"_s), true).value().impressions),
                 QStringList({u"w1"_s, u"p15"_s}));
    }

    void skipOffsetsOfTheServedAds()
    {
        // value_or(-1) turns a missing offset into a failed comparison that shows -1. The
        // percentage is worked out from the duration: a quarter of 30 seconds is 7.5.
        QCOMPARE(load(at(u"/vast/inline?d=30&skip=pct"_s)).value().skipOffset.value_or(-1), 7.5);
        QCOMPARE(load(at(u"/vast/inline?d=15&skip=hms"_s)).value().skipOffset.value_or(-1), 5.0);
        QCOMPARE(load(at(u"/vast/inline?d=30"_s)).value().duration, 30.0);
    }

    void failuresReportTheirCode_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("pings");
        // Each row lists the expected pings as "ad:code". Every wrapper passed on the way hears of
        // the failure, not only the innermost.
        QTest::newRow("no ad after two wrappers")
            << u"/vast/wrapper?depth=2&to=empty"_s << QStringList({u"w2:303"_s, u"w1:303"_s});
        QTest::newRow("only VPAID") << u"/vast/wrapper?depth=1&to=vpaid"_s << QStringList({u"w1:303"_s});
        QTest::newRow("only WebM") << u"/vast/wrapper?depth=1&to=webm"_s << QStringList({u"w1:303"_s});
        // Here the ad itself is told as well as its wrapper, with 403 and not 303: an ad was
        // found, but its media has no address that can be fetched.
        QTest::newRow("no http media") << u"/vast/wrapper?depth=1&to=relative"_s
                                       << QStringList({u"w1:403"_s, u"relative:403"_s});
        QTest::newRow("not UTF-8") << u"/vast/wrapper?depth=1&to=binary"_s << QStringList({u"w1:301"_s});
        // The tag's own document is no VAST, so no error address has been collected and nobody can
        // be told. The same holds for the empty tag below.
        QTest::newRow("tag not VAST") << u"/api/v1/me.php"_s << QStringList();
        QTest::newRow("tag empty") << u"/vast/empty"_s << QStringList();
    }
    void failuresReportTheirCode()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, pings);
        QVERIFY(!load(at(tag)));
        QStringList seen = errorPings();
        // The pings leave together and may arrive in any order, so both lists are sorted before
        // they are compared.
        seen.sort();
        pings.sort();
        QCOMPARE(seen, pings);
    }

    void fetchFailuresReport301_data()
    {
        QTest::addColumn<QList<Scripted>>("answers");
        // Qt sends a request again once when a kept-alive connection closes before answering.
        QTest::newRow("connection dropped") << QList<Scripted>{Scripted::drop(), Scripted::drop()};
        // The answer would come four seconds after the time-out, so it is the time-out that ends
        // the request.
        QTest::newRow("silent past the time-out") << QList<Scripted>{Scripted::delay(AdSession::timeoutMs + 4000)};
        // One byte more than the limit, the smallest body that must be refused.
        QTest::newRow("body over 2 MiB") << QList<Scripted>{
            Scripted::with(Reply::bytes(QByteArray(AdSession::maxBody + 1, ' '), "text/xml"))};
        QTest::newRow("empty body") << QList<Scripted>{Scripted::with(Reply::bytes({}, "text/xml"))};
        // The mark alone counts as an empty document, as in the row above.
        QTest::newRow("only a byte-order mark")
            << QList<Scripted>{Scripted::with(Reply::bytes("\xEF\xBB\xBF", "text/xml"))};
        // The byte C3 begins a two-byte character whose second byte is missing.
        QTest::newRow("truncated UTF-8") << QList<Scripted>{Scripted::with(Reply::bytes("<VAST>\xC3", "text/xml"))};
    }
    void fetchFailuresReport301()
    {
        QFETCH(QList<Scripted>, answers);
        // Only the inner document is scripted. The wrapper is served as usual, so its error
        // address is known by the time the fetch fails.
        service().script(u"/vast/inline"_s, answers);
        QVERIFY(!load(at(u"/vast/wrapper?depth=1"_s)));
        QCOMPARE(errorPings(), QStringList{u"w1:301"_s});
    }

    // The deadline holds however slowly the server drips (on a clock a hundred times faster: 60 ms).
    void aDrippingDocumentMeetsTheDeadline()
    {
        // Fetched before the clock is changed and the path scripted, so it is a complete, playable
        // document. Without the deadline the load below would succeed.
        const QByteArray inLine = QCoro::waitFor(Vast::get(at(u"/vast/inline"_s))).value();
        Clock::instance().setScale(100);
        // The clock is shared by the whole process, and a failed QVERIFY returns early; the guard
        // sets the speed back either way.
        const auto restore = qScopeGuard([] { Clock::instance().setScale(1); });
        service().script(u"/vast/inline"_s, {Scripted::drip(Reply::bytes(inLine, "text/xml"), 20)});
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!load(at(u"/vast/inline"_s)));
        // Far above the 60 ms deadline, to leave room for a slow machine.
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    }

    // The cap holds while the body arrives, not once it is all in memory.
    void aHugeBodyIsCutWhileItArrives()
    {
        service().script(u"/vast/inline"_s, {Scripted::with(Reply::bytes(Scripted::hugeJson(64 << 20), "text/xml"))});
        // Goes to AdSession directly because Vast::load would hide the reply, and the test has to
        // watch its buffer while the 64 MiB body arrives.
        QNetworkReply *reply = AdSession::instance().get(at(u"/vast/inline"_s));
        qint64 most = 0;
        // Nothing reads from the reply, so bytesAvailable() is all that has been buffered so far,
        // and its maximum is the most that was held in memory.
        connect(reply, &QNetworkReply::readyRead, reply,
                [reply, &most] { most = std::max(most, reply->bytesAvailable()); });
        QTRY_VERIFY(reply->isFinished());
        QVERIFY(!AdSession::answered(reply));
        // One byte past the limit may be buffered: that is enough to tell a body that is too long
        // from one of exactly maxBody bytes.
        QVERIFY2(most <= AdSession::maxBody + 1, qPrintable(QString::number(most)));
        delete reply;
    }

    void anyStatusGivesItsBody()
    {
        const QByteArray inLine = QCoro::waitFor(Vast::get(at(u"/vast/inline"_s))).value();
        // The body is read whatever the status says: a playable document sent with an error status
        // still gives its ad.
        for (int status : {404, 500, 503}) {
            service().script(u"/vast/inline"_s, {Scripted::with(Reply::bytes(inLine, "text/xml", status))});
            QVERIFY2(load(at(u"/vast/inline"_s)), qPrintable(QString::number(status)));
        }
        // A redirect is followed, also to a relative address, which is resolved against the one
        // requested. The pod's ad p30 shows where the load ended up.
        service().script(u"/vast/inline"_s, {Scripted::with(Reply::html({}, 302).withHeader("Location", "/vast/pod"))});
        QCOMPARE(adsOf(load(at(u"/vast/inline"_s)).value().impressions), QStringList{u"p30"_s});
    }

    void onlyTheUserAgentGoesToAdServers()
    {
        t->signIn(); // the member's cookie for this very host is in Site's jar
        // Without a cookie in the jar the test would pass without proving anything.
        QVERIFY(!Site::cookies().isEmpty());
        QVERIFY(load(at(u"/vast/inline"_s)));
        Vast::ping(QStringList{at(ping + u"?ev=start&ad=x")});
        QTRY_COMPARE(service().requests(ping).size(), 1);
        // A list of what is allowed rather than of what is forbidden, so that any header added
        // later fails here until it is listed.
        const QSet<QByteArray> allowed{"host", "user-agent", "connection", "accept-encoding", "accept-language"};
        for (const RecordedRequest &r :
             {service().requests(u"/vast/inline"_s).first(), service().requests(ping).first()}) {
            QCOMPARE(r.header("User-Agent"), Site::userAgent().toUtf8());
            for (const auto &[name, value] : r.headers)
                QVERIFY2(allowed.contains(name.toLower()), QByteArray(name + ": " + value).constData());
        }
    }

    void adServerCookiesAreNeitherKeptNorSent()
    {
        const QByteArray inLine = QCoro::waitFor(Vast::get(at(u"/vast/inline"_s))).value();
        service().script(u"/vast/inline"_s,
                         {Scripted::with(Reply::bytes(inLine, "text/xml").withHeader("Set-Cookie", "uid=1; Path=/"))});
        // The chain sets one cookie on the redirect and another on the document. The second load
        // and the ping go to the same host with path "/", so a kept cookie would be sent with
        // them.
        service().script(u"/vast/hop"_s,
                         {Scripted::with(Reply::html({}, 302)
                                             .withHeader("Set-Cookie", "hop=1; Path=/")
                                             .withHeader("Location", "/vast/inline"))});
        QVERIFY(load(at(u"/vast/hop"_s)));
        QVERIFY(load(at(u"/vast/inline"_s)));
        Vast::ping(QStringList{at(ping)});
        QTRY_COMPARE(service().requests(ping).size(), 1);
        for (const RecordedRequest &r : service().requests())
            QVERIFY2(r.header("Cookie").isEmpty(), qPrintable(r.path));
        // The cookies must not end up in the member's jar either.
        QVERIFY(Site::cookies().isEmpty());
    }

    void pingsFillTheirMacros()
    {
        Vast::ping(QStringList{at(ping + u"?ev=error&ad=a&code=[ERRORCODE]&cb=[CACHEBUSTING]"),
                               at(ping + u"?ev=error&ad=b&code=[ERRORCODE]&t=[TIMESTAMP]")},
                   u"405"_s);
        QCOMPARE(errorPings(), QStringList({u"a:405"_s, u"b:405"_s}));
        for (const RecordedRequest &r : service().requests(ping)) {
            QVERIFY(!r.query.contains(u'['));
            QCOMPARE(r.method, u"GET"_s);
        }
        // The time stamp is in UTC and its colons are percent-encoded, as in
        // 2030-01-02T03%3A04%3A05Z.
        QVERIFY(QRegularExpression(u"&t=\\d{4}-\\d\\d-\\d\\dT\\d\\d%3A\\d\\d%3A\\d\\dZ$"_s)
                    .match(service().requests(ping).last().query)
                    .hasMatch());
        Vast::ping(QStringList{at(ping + u"?ev=start&ad=c&code=[ERRORCODE]")});
        // Two pings were recorded above, so the third is the one just sent.
        QTRY_COMPARE(service().requests(ping).size(), 3);
        // Without a code given to ping(), the [ERRORCODE] macro is left as it stands.
        QCOMPARE(field(service().requests(ping).last(), u"code"_s), u"[ERRORCODE]"_s);
    }

    void onlyWebAddressesAreFetched()
    {
        Vast::ping(std::nullopt);
        Vast::ping(QStringList{QString(), u"file:///etc/hosts"_s, u"ftp://127.0.0.1/x"_s, u"no address"_s, u"qrc:/x"_s,
                               u"data:text/xml,<VAST/>"_s});
        // Checked straight after the calls, without waiting: these addresses must be refused
        // before a request is even begun.
        QCOMPARE(AdSession::instance().pingsInFlight(), 0);
        // The last one names the service's host but has no scheme, and it is refused too.
        for (const QString &tag : {u"file:///etc/hosts"_s, u"data:text/xml,<VAST/>"_s, u"//127.0.0.1/vast/inline"_s})
            QVERIFY(!load(tag));
        QVERIFY(service().requests().isEmpty());
    }

    void stoppingTheOwnerEndsTheLoad()
    {
        // A minute's delay keeps the load waiting for the second document, so that it is stopped
        // half way.
        service().script(u"/vast/inline"_s, {Scripted::delay(60'000)});
        QObject owner;
        Tasks tasks(&owner);
        bool ended = false;
        // Starts with a value, so that the empty result checked below must have come from the
        // callback.
        std::optional<VastAd> result{VastAd()};
        QCoro::connect(Vast::load(at(u"/vast/wrapper?depth=1"_s), false, tasks.token()), &owner,
                       [&](const std::optional<VastAd> &ad) {
                           ended = true;
                           result = ad;
                       });
        // Once the inline ad has been requested, the wrapper has been read and its error address
        // is known. Stopping any earlier would not show that a stopped load sends no error ping.
        QTRY_COMPARE(service().requests(u"/vast/inline"_s).size(), 1);
        tasks.stop();
        QTRY_VERIFY(ended);
        QVERIFY(!result);
        QCOMPARE(errorPings(), QStringList()); // stopped, not failed
    }

    // A wrapper that wraps itself and names thousands of addresses of each kind: the chain keeps a
    // bounded number of each, and the failure at its end pings only those.
    void addressesAreBoundedAlongTheChain()
    {
        QString doc = u"<VAST><Ad><Wrapper><VASTAdTagURI>"_s + at(u"/vast/wrapper"_s) + u"</VASTAdTagURI>";
        for (int i = 0; i < 2000; ++i) {
            // The first arg() fills every %1 with the ping address and the second every %2 with
            // the number, so each address is distinct. Ampersands are written as &amp; because
            // this is XML text.
            doc += u"<Error>%1?ev=error&amp;ad=e%2&amp;code=[ERRORCODE]</Error><Impression>%1?ev=imp&amp;ad=i%2"
                   "</Impression><Tracking event=\"start\">%1?ev=start&amp;ad=t%2</Tracking>"_s.arg(at(ping))
                       .arg(i);
        }
        doc += u"</Wrapper></Ad></VAST>";
        const Scripted wrapper = Scripted::with(Reply::bytes(doc.toUtf8(), "text/xml"));
        // The last document allowed holds no ad: every error address collected hears of it (303).
        service().script(u"/vast/wrapper"_s,
                         QList<Scripted>(Vast::maxWrappers, wrapper)
                             << Scripted::with(Reply::bytes("<VAST></VAST>", "text/xml")));
        QVERIFY(!load(at(u"/vast/wrapper"_s)));
        // Each wrapper offers 2000 error addresses, but the number pinged is the limit for the
        // whole chain.
        QCOMPARE(errorPings().size(), Vast::maxAddressesPerChain);

        VastAd ad;
        // Reading the document twice into the same ad stands for two links of a chain. Each
        // reading adds no more than maxAddressesPerDocument of each kind, so the limit applies per
        // document and the counts add up.
        for (int i = 0; i < 2; ++i)
            Vast::parse(doc, ad, false);
        QCOMPARE(ad.errors.size(), 2 * Vast::maxAddressesPerDocument);
        QCOMPARE(ad.impressions.size(), 2 * Vast::maxAddressesPerDocument);
        QCOMPARE(ad.tracking.value(u"start"_s).size(), 2 * Vast::maxAddressesPerDocument);
    }

    // Pings beyond those in flight wait their turn, and past a bound they are dropped.
    void pingsInFlightAreBounded()
    {
        // The delay keeps the first pings open while the rest are queued. 400 has to exceed the
        // two limits together, or nothing would be dropped.
        service().script(ping, QList<Scripted>(400, Scripted::delay(100)));
        QStringList urls;
        for (int i = 0; i < 400; ++i)
            urls.append(at(ping) + u"?ev=flood&ad="_s + QString::number(i));
        Vast::ping(urls);
        // The count includes the pings still waiting. It is read before the event loop runs again,
        // so none has finished yet.
        QCOMPARE(AdSession::instance().pingsInFlight(), AdSession::maxPingsInFlight + AdSession::maxPingsWaiting);
        QTRY_COMPARE_WITH_TIMEOUT(AdSession::instance().pingsInFlight(), 0, 60'000);
        // The dropped pings are not sent later: the service has received exactly as many as were
        // accepted.
        QCOMPARE(service().requests(ping).size(), AdSession::maxPingsInFlight + AdSession::maxPingsWaiting);
    }

    void aHostileDocumentFromTheServerEnds()
    {
        const QByteArray hostile = "<VAST><Ad><InLine><MediaFile type='video/mp4'>http://x/a.mp4</MediaFile>"
            + QByteArray("<Impression ").repeated(80'000) + QByteArray("<Tracking event='a'").repeated(40'000)
            + "</Impression></Tracking></InLine></Ad></VAST>";
        // A larger body would be refused for its size and never reach the reader. The repeated
        // tags take 80,000 times 12 and 40,000 times 19 characters, about 1.72 million bytes,
        // below the 2 MiB limit.
        QVERIFY(hostile.size() < AdSession::maxBody);
        service().script(u"/vast/inline"_s, {Scripted::with(Reply::bytes(hostile, "text/xml"))});
        // The media file precedes the broken tags, so the ad must still be found.
        QCOMPARE(load(at(u"/vast/inline"_s)).value().mediaUrl, u"http://x/a.mp4"_s);
    }
};

QTEST_GUILESS_MAIN(VastLoadTest)
#include "VastLoadTest.moc"

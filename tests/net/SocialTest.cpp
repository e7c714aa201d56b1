// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFixture.h"
#include "Social.h"

#include <QCoroTask>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString friends = u"/sys/friends.php"_s;

// The code stays "csrf" whatever the status, so the tests below show that the status decides on a
// retry: 403 renews the token, 400 and 500 do not.
Reply refusal(int status)
{
    return Reply::error(status, u"csrf"_s);
}
} // namespace

// Posts through Social::post and then reads back what the service recorded. Token fetches and
// actions share one path, so the tests tell them apart by method: GET for a token, POST for an
// action.
class SocialTest : public ServiceFixture
{
    Q_OBJECT
    int count(const QString &method)
    {
        // Kept in a local so that begin() and end() belong to the same list.
        const QList<RecordedRequest> all = service().requests(friends);
        return int(std::count_if(all.begin(), all.end(), [&](const RecordedRequest &r) { return r.method == method; }));
    }
    // Blocks until the coroutine is done, so the counts read afterwards include any renewal and
    // retry.
    Answer add(const QString &who)
    {
        return QCoro::waitFor(Social::post(friends, {{u"a"_s, u"add"_s}, {u"to"_s, who}}));
    }

private Q_SLOTS:
    void initTestCase() { startService(); }
    // Runs before each test and data row; the exact counts below rely on no token or request being
    // left over.
    void init() { freshStart(); }

    void fetchesTheTokenOnceAndSendsItFirst()
    {
        QVERIFY(add(u"Lou"_s).ok());
        QVERIFY(add(u"Max"_s).ok());
        QCOMPARE(count(u"GET"_s), 1);
        QCOMPARE(count(u"POST"_s), 2);
        const RecordedRequest post = service().requests(friends).last();
        QVERIFY(post.body.startsWith("csrf="));
        QVERIFY(post.body.endsWith("&a=add&to=Max"));
        QCOMPARE(add(u"Lou"_s).json[u"msg"].s(), u"Demande envoyée à Lou."_s);
    }

    void aStaleTokenIsRenewedOnce()
    {
        QVERIFY(add(u"Lou"_s).ok());
        service().sessions().rotateCsrf();
        QVERIFY(add(u"Max"_s).ok());
        // Lou costs a GET and a POST; Max a refused POST, a GET and a second POST.
        QCOMPARE(count(u"GET"_s), 2);
        QCOMPARE(count(u"POST"_s), 3);
    }

    void aSecondRefusalReachesTheCaller()
    {
        // Caches a token first, so the script's first entry meets Max's POST and not a token GET.
        QVERIFY(add(u"Lou"_s).ok());
        // Scripts follow the path whatever the method: POST refused, renewal GET normal, POST refused.
        service().script(friends, {Scripted::with(refusal(403)), Scripted::delay(0), Scripted::with(refusal(403))});
        const Answer a = add(u"Max"_s);
        QCOMPARE(a.error->status, 403);
        QCOMPARE(a.error->code, u"csrf"_s);
        QCOMPARE(count(u"GET"_s), 2);
        QCOMPARE(count(u"POST"_s), 3);
    }

    void otherRefusalsAreNotRetried_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("400") << refusal(400);
        QTest::newRow("500") << refusal(500);
        // A refusal can also come with status 200; it still reaches the caller as an error.
        QTest::newRow("200 ok false") << Reply::error(200, u"blocked"_s);
    }
    void otherRefusalsAreNotRetried()
    {
        QFETCH(Reply, reply);
        QVERIFY(add(u"Lou"_s).ok());
        service().script(friends, {Scripted::with(reply)});
        QCOMPARE(add(u"Max"_s).error->status, reply.status);
        QVERIFY(add(u"Zoé"_s).ok()); // the cached token still works
        QCOMPARE(count(u"GET"_s), 1);
        QCOMPARE(count(u"POST"_s), 3);
    }

    void aMissingTokenIsSentEmptyThenFetchedAgain()
    {
        // The first entry answers the GET without a token, the second refuses the POST. Being a
        // 400, it brings no renewal within the same call.
        service().script(
            friends, {Scripted::with(Reply::bytes("{\"ok\":true}", "application/json")), Scripted::with(refusal(400))});
        QVERIFY(!add(u"Lou"_s).ok());
        QVERIFY(service().requests(friends)[1].body.startsWith("csrf=&a=add"));
        QVERIFY(add(u"Lou"_s).ok());
        QCOMPARE(count(u"GET"_s), 2);
        QCOMPARE(count(u"POST"_s), 2);
    }

    void aForbiddenTokenFetchIsTriedOnceMore()
    {
        // Only the first GET is refused; the second gets a token, and a single POST follows.
        service().script(friends, {Scripted::with(refusal(403))});
        QVERIFY(add(u"Lou"_s).ok());
        QCOMPARE(count(u"GET"_s), 2);
        QCOMPARE(count(u"POST"_s), 1);
    }

    void aFailedTokenFetchEndsThePost()
    {
        service().standing(friends, Scripted::drop());
        const Answer a = add(u"Lou"_s);
        QVERIFY(!a.failure.isEmpty());
        QCOMPARE(count(u"POST"_s), 0);
    }
};

QTEST_GUILESS_MAIN(SocialTest)
#include "SocialTest.moc"

#include "Social.h"
#include "TestService.h"

#include <QCoroTask>
#include <QTest>

namespace {
const QString friends = u"/sys/friends.php"_qs;

Reply refusal(int status)
{
    return Reply::error(status, u"csrf"_qs);
}
} // namespace

class SocialTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;

    DevService &service() { return t->service(); }
    int count(const QString &method)
    {
        const QList<RecordedRequest> all = service().requests(friends);
        return int(std::count_if(all.begin(), all.end(), [&](const RecordedRequest &r) { return r.method == method; }));
    }
    Answer add(const QString &who)
    {
        return QCoro::waitFor(Social::post(friends, {{u"a"_qs, u"add"_qs}, {u"to"_qs, who}}));
    }

private Q_SLOTS:
    void initTestCase() { t = std::make_unique<TestService>(); }
    void init()
    {
        t->reset();
        Social::forget();
        t->signIn();
    }

    void fetchesTheTokenOnceAndSendsItFirst()
    {
        QVERIFY(add(u"Lou"_qs).ok());
        QVERIFY(add(u"Max"_qs).ok());
        QCOMPARE(count(u"GET"_qs), 1);
        QCOMPARE(count(u"POST"_qs), 2);
        const RecordedRequest post = service().requests(friends).last();
        QVERIFY(post.body.startsWith("csrf="));
        QVERIFY(post.body.endsWith("&a=add&to=Max"));
        QCOMPARE(add(u"Lou"_qs).json[u"msg"].s(), u"Demande envoyée à Lou."_qs);
    }

    void aStaleTokenIsRenewedOnce()
    {
        QVERIFY(add(u"Lou"_qs).ok());
        service().sessions().rotateCsrf();
        QVERIFY(add(u"Max"_qs).ok());
        QCOMPARE(count(u"GET"_qs), 2);
        QCOMPARE(count(u"POST"_qs), 3);
    }

    void aSecondRefusalReachesTheCaller()
    {
        QVERIFY(add(u"Lou"_qs).ok());
        // Scripts follow the path whatever the method: POST refused, renewal GET normal, POST refused.
        service().script(friends, {Scripted::with(refusal(403)), Scripted::delay(0), Scripted::with(refusal(403))});
        const Answer a = add(u"Max"_qs);
        QCOMPARE(a.error->status, 403);
        QCOMPARE(a.error->code, u"csrf"_qs);
        QCOMPARE(count(u"GET"_qs), 2);
        QCOMPARE(count(u"POST"_qs), 3);
    }

    void otherRefusalsAreNotRetried_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("400") << refusal(400);
        QTest::newRow("500") << refusal(500);
        QTest::newRow("200 ok false") << Reply::error(200, u"blocked"_qs);
    }
    void otherRefusalsAreNotRetried()
    {
        QFETCH(Reply, reply);
        QVERIFY(add(u"Lou"_qs).ok());
        service().script(friends, {Scripted::with(reply)});
        QCOMPARE(add(u"Max"_qs).error->status, reply.status);
        QVERIFY(add(u"Zoé"_qs).ok()); // the cached token still works
        QCOMPARE(count(u"GET"_qs), 1);
        QCOMPARE(count(u"POST"_qs), 3);
    }

    void aMissingTokenIsSentEmptyThenFetchedAgain()
    {
        service().script(friends, {Scripted::with(Reply::bytes("{\"ok\":true}", "application/json")),
                                   Scripted::with(refusal(400))});
        QVERIFY(!add(u"Lou"_qs).ok());
        QVERIFY(service().requests(friends)[1].body.startsWith("csrf=&a=add"));
        QVERIFY(add(u"Lou"_qs).ok());
        QCOMPARE(count(u"GET"_qs), 2);
        QCOMPARE(count(u"POST"_qs), 2);
    }

    void aForbiddenTokenFetchIsTriedOnceMore()
    {
        service().script(friends, {Scripted::with(refusal(403))});
        QVERIFY(add(u"Lou"_qs).ok());
        QCOMPARE(count(u"GET"_qs), 2);
        QCOMPARE(count(u"POST"_qs), 1);
    }

    void aFailedTokenFetchEndsThePost()
    {
        service().script(friends, {Scripted::drop()});
        const Answer a = add(u"Lou"_qs);
        QVERIFY(!a.failure.isEmpty());
        QCOMPARE(count(u"POST"_qs), 0);
    }
};

QTEST_GUILESS_MAIN(SocialTest)
#include "SocialTest.moc"

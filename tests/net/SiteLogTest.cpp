// SPDX-License-Identifier: GPL-3.0-or-later
// What the service client writes to its log, every level on: never a cookie, a token or a form body.

#include "Endpoints.h"
#include "ServiceFixture.h"
#include "Site.h"
#include "Social.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QStringList logged;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logged.append(QString::fromLatin1(context.category ? context.category : "") + u": "_s + message);
    previous(type, context, message);
}
} // namespace

class SiteLogTest : public ServiceFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        startService();
        QLoggingCategory::setFilterRules(u"velmora.*=true"_s);
        previous = qInstallMessageHandler(capture);
    }
    void cleanupTestCase() { qInstallMessageHandler(previous); }

    void noCookieTokenOrFormBodyIsLogged()
    {
        // A sign-in form sets the session cookie; a member action sends the anti-forgery token;
        // a refusal and a dropped call take the failure paths.
        const Answer in = QCoro::waitFor(Site::form(u"/login.php?redirect=%2Faccount%2F"_s,
                                                    {{u"pseudo"_s, u"demo"_s}, {u"password"_s, u"s3cr3t-demo"_s}}));
        QVERIFY2(in.ok() || in.error, qPrintable(in.failure));
        t->signIn();
        QVERIFY(QCoro::waitFor(Social::post(Endpoints::friends, {{u"a"_s, u"add"_s}, {u"to"_s, u"Lou"_s}})).ok());
        service().script(u"/t"_s, {Scripted::with(Reply::error(403, u"csrf"_s)), Scripted::drop(), Scripted::drop()});
        QVERIFY(QCoro::waitFor(Site::form(u"/t"_s, {{u"csrf"_s, u"tok-in-form"_s}})).error);
        QVERIFY(!QCoro::waitFor(Site::form(u"/t"_s, {{u"csrf"_s, u"tok-in-form"_s}})).ok());

        const QByteArray session = service().requests(Endpoints::friends).last().cookie("VLSESS");
        const QString token = service().requests(Endpoints::friends).last().formField(u"csrf");
        QVERIFY(!session.isEmpty());
        QVERIFY(!token.isEmpty());
        // The log did speak of these calls, only not of their secrets.
        QVERIFY(logged.filter(u"velmora.net"_s).size() >= 4);
        for (const QString &line : std::as_const(logged)) {
            QVERIFY2(!line.contains(QString::fromLatin1(session)), qPrintable(line));
            QVERIFY2(!line.contains(token), qPrintable(line));
            QVERIFY2(!line.contains(u"s3cr3t"_s) && !line.contains(u"tok-in-form"_s), qPrintable(line));
            QVERIFY2(!line.contains(u"csrf="_s) && !line.contains(u"password="_s), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(SiteLogTest)
#include "SiteLogTest.moc"

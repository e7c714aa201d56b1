// SPDX-License-Identifier: GPL-3.0-or-later
// What the web sheet shows for a page that fails: a French sentence, or nothing for a navigation
// that another replaced; a later page that shows clears it.

#include "WebBox.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Puts each load error of a table through WebBox twice: through the static failureText, then
// through a box told of a failed load and next of a page that loaded. Both ways must give the same
// text. The test calls loadFailed and loaded itself, so no row needs a page that really fails.
class WebBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureText_data()
    {
        QTest::addColumn<int>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QString page = u"Cette page n'est pas disponible pour le moment. Réessaie plus tard."_s;
        const QString connection = u"Vérifie ta connexion, puis réessaie."_s;
        QTest::newRow("404 with a JSON body") << int(QWebEngineLoadingInfo::HttpStatusCodeDomain) << 404 << page;
        QTest::newRow("500") << int(QWebEngineLoadingInfo::HttpStatusCodeDomain) << 500 << page;
        QTest::newRow("refused connection") << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -102 << connection;
        QTest::newRow("unknown host") << int(QWebEngineLoadingInfo::DnsErrorDomain) << -105 << connection;
        QTest::newRow("replaced by another navigation")
            << int(QWebEngineLoadingInfo::InternalErrorDomain) << -3 << QString();
        QTest::newRow("no error") << int(QWebEngineLoadingInfo::NoErrorDomain) << 0 << QString();
    }
    void failureText()
    {
        QFETCH(int, domain);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(WebBox::failureText(QWebEngineLoadingInfo::ErrorDomain(domain), code), text);
        WebBox box;
        QSignalSpy changed(&box, &WebBox::failureChanged);
        box.loadFailed(QUrl(u"http://127.0.0.1/login.php"_s), domain, code);
        QCOMPARE(box.failure(), text);
        box.loaded(QUrl(u"http://127.0.0.1/account/"_s));
        QCOMPARE(box.failure(), QString());
        // A row with a text changes twice, when the failure sets it and when the loaded page
        // clears it. A row without one stays empty throughout, so the signal must not fire at all.
        QCOMPARE(changed.size(), text.isEmpty() ? 0 : 2);
    }
};

// Only a QCoreApplication is made, so WebBox has to work without a GUI application.
QTEST_GUILESS_MAIN(WebBoxTest)
#include "WebBoxTest.moc"

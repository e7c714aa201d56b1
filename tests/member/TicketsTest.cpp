// SPDX-License-Identifier: GPL-3.0-or-later
// Support tickets against the development service: the list, a ticket, creating and answering with
// photos, the photo rules, and the photos' images fetched with the member's cookies.

#include "Clock.h"
#include "PhotoChoice.h"
#include "ServiceFixture.h"
#include "Site.h"
#include "SiteImages.h"
#include "TicketModel.h"
#include "Tickets.h"
#include "TicketsModel.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Drives the ticket list, a single ticket, the photo choice and the image loader against the
// service that the fixture starts. Most tests load a model, act on it, wait for a signal, then
// compare the model's rows with what the service recorded. Photos are small files written on
// demand into one temporary folder that the tests share. Both models send their requests to this
// one path, so tests that look at a request pick it by its place in the record. The reload test
// runs at the end because it takes over the program's clock.
const QString tickets = u"/api/v1/tickets.php"_s;
// The length is given because the text holds zero bytes; without it the array would end at the
// first one. The 16 bytes are the 8-byte PNG signature, a chunk length of 13 and the chunk name
// IHDR.
const QByteArray pngStart("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
} // namespace

// Qt Test runs the private slots in the order they are declared. openTicketReloads() has to stay
// last, since no slot here gives the clock back. The folder lives as long as the test object, so
// paths made by one test stay valid until the end.
class TicketsTest : public ServiceFixture
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // A file of this size in the test's folder, starting as an image of that kind when given.
    QString file(const QString &name, qint64 size, const QByteArray &start = pngStart)
    {
        // The same name gives the same path and overwrites the file. Tests use this to call
        // photos(2) a second time as the expected value.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        // left() cuts the start when the wanted size is smaller than it, so the file never exceeds
        // the size asked for.
        f.write(start.left(size));
        // Fills up to the exact size: 100 bytes with the 16-byte PNG start leave 84 times 'x'. The
        // maximum with 0 prevents a negative count when the start alone is long enough. The file
        // is closed when f goes out of scope, before the caller uses the path.
        f.write(QByteArray(std::max<qint64>(size - start.size(), 0), 'x'));
        return path;
    }
    // Names count from 1, so photos(2) equals the first two entries of photos(6).
    QStringList photos(int n)
    {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out.append(file(u"p%1.png"_s.arg(i), 100));
        return out;
    }

private Q_SLOTS:
    void initTestCase() { startService(); }
    // Runs before each test and each data row. Tests count on it: the new ticket is expected to
    // get number 3, after the two the service begins with, and the reload test counts requests
    // from zero.
    void init() { freshStart(); }

    void list()
    {
        TicketsModel m;
        QAbstractItemModelTester tester(m.tickets(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!m.loaded());
        QCoro::waitFor(m.load());
        QVERIFY(m.loaded());
        QCOMPARE(column(m.tickets(), "title"),
                 (QStringList{u"#1 📺 Le direct se coupe toutes les 5 minutes"_s, u"#2 👑 Double prélèvement VIP"_s}));
        QVERIFY(cell(m.tickets(), 0, "detail").toString().startsWith(u"Répondu · "_s));
        QCOMPARE(column(m.cats(), "text").first(), u"🖥️ Site et appli"_s);
        QCOMPARE(m.catIndex(u"vip"_s), 2);
        QCOMPARE(m.catIndex(u"nope"_s), -1);
        // A failed load keeps the list.
        service().standing(tickets, Scripted::drop());
        QCoro::waitFor(m.load());
        // The load's task still ends normally when the connection drops; the failure is read from
        // listLoad(), and the rows stay as they were.
        QCOMPARE(m.listLoad()->failure(), u"Vérifie ta connexion, puis réessaie."_s);
        QCOMPARE(m.tickets()->count(), 2);
        // The open ticket's status shows on its row at once; other rows and empty labels change nothing.
        m.follow(1, u"Ouvert"_s);
        QVERIFY(cell(m.tickets(), 0, "detail").toString().startsWith(u"Ouvert · "_s));
        m.follow(1, QString());
        m.follow(7, u"Ouvert"_s);
        QVERIFY(cell(m.tickets(), 0, "detail").toString().startsWith(u"Ouvert · "_s));
        QVERIFY(cell(m.tickets(), 1, "detail").toString().startsWith(u"Résolu · "_s));
    }

    void oneTicket_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("canReply");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("photos");
        QTest::newRow("answered") << qint64(1) << true << false << 1;
        QTest::newRow("closed") << qint64(2) << false << true << 0;
    }
    void oneTicket()
    {
        QFETCH(qint64, id);
        QFETCH(bool, canReply);
        QFETCH(bool, closed);
        // Hides the photos() helper inside this function.
        QFETCH(int, photos);
        TicketModel m;
        QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // setProperty() takes the name as text: a misspelt one would compile and merely add a
        // dynamic property, leaving the model's own untouched.
        m.setProperty("ticket", id);
        // The number comes from the service's answer, not from the property just set, so it reads
        // 0 for now. The two spaces are the separators around a part that is still empty.
        QCOMPARE(m.title(), u"#0  "_s); // before the answer
        QCoro::waitFor(m.load());
        // The space after the number keeps ticket 1 from matching a title that starts with #10.
        QVERIFY(m.title().startsWith(u'#' + QString::number(id) + u' '));
        QCOMPARE(m.canReply(), canReply);
        QCOMPARE(m.closed(), closed);
        QCOMPARE(m.msgs()->count(), 2);
        QVERIFY(cell(m.msgs(), 0, "header").toString().startsWith(u"👤 Toi · "_s));
        QVERIFY(cell(m.msgs(), 1, "header").toString().startsWith(u"🎧 Support · "_s));
        QCOMPARE(cell(m.msgs(), 0, "photos").toStringList().size(), photos);
        QCOMPARE(service().requests(tickets).first().query, u"id="_s + QString::number(id));
    }

    void photoAddress()
    {
        QCOMPARE(TicketModel::photoAddress(u"12"_s), Site::origin() + u"/ticket_file.php?id=12"_s);
        // The id is percent-encoded, so & and = inside it stay part of the value and cannot begin
        // another parameter.
        QCOMPARE(TicketModel::photoAddress(u"a&b=c"_s), Site::origin() + u"/ticket_file.php?id=a%26b%3Dc"_s);
    }

    void choosePhotos()
    {
        PhotoChoice c;
        c.chooseFiles(photos(6));
        // Too many photos is not a refusal: the first four are taken and error() still carries a
        // sentence. A caller cannot read a non-empty error as "nothing was chosen".
        QCOMPARE(c.files(), photos(4));
        QCOMPARE(c.error(), u"4 photos maximum : seules les 4 premières sont gardées."_s);
        QCOMPARE(c.names(), u"p1.png · p2.png · p3.png · p4.png"_s);
        // A new choice replaces the earlier one instead of adding to it, and clears the message.
        c.chooseFiles(photos(2));
        QCOMPARE(c.files(), photos(2));
        QCOMPARE(c.error(), QString());
    }

    // A refused choice leaves the earlier one as it was.
    void refusedChoice_data()
    {
        QTest::addColumn<QString>("second"); // the second of three files
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("error"); // empty: taken
        // Again an explicit length, 11, because of the zero bytes inside and at the end.
        const QByteArray jpeg("\xff\xd8\xff\xe0\0\x10JFIF\0", 11);
        QTest::newRow("6 MB") << u"big.png"_s << qint64(6 * 1024 * 1024) << pngStart
                              << u"Photo trop lourde (5 Mo maximum par image)."_s;
        // The limit is 5 × 1024 × 1024 = 5,242,880 bytes and is itself allowed: this row is one
        // byte above it, the next exactly on it.
        QTest::newRow("one byte over 5 MB")
            << u"over.jpg"_s << qint64(5'242'881) << jpeg << u"Photo trop lourde (5 Mo maximum par image)."_s;
        QTest::newRow("exactly 5 MB") << u"exact.jpg"_s << qint64(5'242'880) << jpeg << QString();
        // At 300 bytes the size is fine, so the refusal comes from the content: the .jpg ending
        // does not make up for a start that is no image's.
        QTest::newRow("text named .jpg") << u"notes.jpg"_s << qint64(300) << QByteArray("Liste des courses\n")
                                         << u"Ce fichier n'est pas une image JPEG, PNG, WebP ou GIF."_s;
        QTest::newRow("gif") << u"a.gif"_s << qint64(50) << QByteArray("GIF89a") << QString();
        QTest::newRow("webp") << u"a.webp"_s << qint64(50) << QByteArray("RIFF\x20\0\0\0WEBPVP8 ", 16) << QString();
    }
    void refusedChoice()
    {
        QFETCH(QString, second);
        QFETCH(qint64, size);
        QFETCH(QByteArray, start);
        QFETCH(QString, error);
        PhotoChoice c;
        c.chooseFiles(photos(2));
        // The file under test sits between two good ones. If it is refused, neither neighbour may
        // be kept, which shows that a choice is taken or refused as a whole.
        const QStringList chosen{file(u"a.png"_s, 80), file(second, size, start), file(u"c.png"_s, 80)};
        c.chooseFiles(chosen);
        QCOMPARE(c.error(), error);
        // When refused, the files must still be the two from the first choice, whose paths
        // photos(2) produces again.
        QCOMPARE(c.files(), error.isEmpty() ? chosen : photos(2));
    }

    void create()
    {
        TicketsModel m;
        QCoro::waitFor(m.load());
        QSignalSpy created(&m, &TicketsModel::created);
        m.create(u"live"_s, u"Pas de son"_s, u"Depuis ce matin."_s, QString(), photos(2));
        // create() is not awaited; the signal tells when the service has answered, and it carries
        // the new ticket's number.
        QTRY_COMPARE(created.size(), 1);
        QCOMPARE(created.first().first().toLongLong(), 3LL);
        const RecordedRequest posted = service().requests(tickets).last();
        QVERIFY(posted.header("Content-Type").startsWith("multipart/form-data; boundary=vl"));
        qsizetype at = 0;
        // Each search starts after the previous match, so this checks the order of the form's
        // parts as well as their presence. The quotes around the name keep "a" from matching a
        // longer one.
        for (const QByteArray name : {"a", "cat", "subject", "body", "target", "csrf", "photos[]", "photos[]"}) {
            at = posted.body.indexOf(QByteArray("name=\"" + name + "\""), at);
            // indexOf() gives -1 for a missing part. 0 would be wrong too, as a boundary line
            // comes before the first name.
            QVERIFY2(at > 0, name.constData());
            // Steps past this match; otherwise the second "photos[]" would find the first one
            // again and a single photo would pass for two.
            ++at;
        }
        // The staff answers a moment later; the service is told to let that moment pass.
        TicketModel one;
        one.setProperty("ticket", 3);
        QCoro::waitFor(one.load());
        // Only the member's own message is there so far, with the two photos that were sent.
        QCOMPARE(one.msgs()->count(), 1);
        QCOMPARE(cell(one.msgs(), 0, "photos").toStringList().size(), 2);
        service().hurry();
        QCoro::waitFor(one.load());
        QCOMPARE(one.msgs()->count(), 2);
        QCOMPARE(cell(one.msgs(), 1, "staff").toBool(), true);
    }

    void createAnswers_data()
    {
        QTest::addColumn<QList<Scripted>>("answers");
        QTest::addColumn<QStringList>("files");
        // -1 marks a row that must fail; 0 is a valid outcome, used when the answer has no id or
        // says 0.
        QTest::addColumn<qint64>("id");     // when created
        QTest::addColumn<QString>("error"); // when failed
        QTest::newRow("no id") << QList<Scripted>{jsonOnce(R"({"ok":true})")} << QStringList() << qint64(0)
                               << QString();
        QTest::newRow("id 0") << QList<Scripted>{jsonOnce(R"({"ok":true,"id":0})")} << QStringList() << qint64(0)
                              << QString();
        // With no scripted answer the service replies by itself, and it turns down the empty
        // subject and message that the test sends.
        QTest::newRow("refused") << QList<Scripted>{} << QStringList() << qint64(-1)
                                 << u"Donne un sujet et un message à ton ticket."_s;
        // A file that cannot be read ends in failed() with the same sentence as a lost connection.
        QTest::newRow("unreadable photo") << QList<Scripted>{} << QStringList{u"/nonexistent/p.png"_s} << qint64(-1)
                                          << u"Vérifie ta connexion, puis réessaie."_s;
    }
    void createAnswers()
    {
        QFETCH(QList<Scripted>, answers);
        QFETCH(QStringList, files);
        QFETCH(qint64, id);
        QFETCH(QString, error);
        TicketsModel m;
        QCoro::waitFor(m.load());
        // Scripted after the load, so that the answer goes to the creation and is not used up by
        // the list.
        service().script(tickets, answers);
        QSignalSpy created(&m, &TicketsModel::created);
        QSignalSpy failed(&m, &TicketsModel::failed);
        // Subject and message are blank in each row. The model does not stop them itself, as the
        // rows with a scripted success still end in created().
        m.create(u"site"_s, QString(), QString(), QString(), files);
        // The sum ends the wait whichever signal comes, and a total of 1 excludes both having
        // come.
        QTRY_COMPARE(created.size() + failed.size(), 1);
        if (id >= 0)
            QCOMPARE(created.first().first().toLongLong(), id);
        else
            QCOMPARE(failed.first().first().toString(), error);
    }

    void reply()
    {
        TicketModel m;
        m.setProperty("ticket", 1);
        QCoro::waitFor(m.load());
        QSignalSpy sent(&m, &TicketModel::sent);
        QSignalSpy replied(&m, &TicketModel::replied);
        m.reply(u"En 480p aussi."_s, photos(1));
        // Once replied() is emitted the new message must already be in the list: the count below
        // is read without another wait, and goes from 2 to 3.
        QTRY_COMPARE(replied.size(), 1);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(m.msgs()->count(), 3);
        QCOMPARE(cell(m.msgs(), 2, "body").toString(), u"En 480p aussi."_s);
        // A closed ticket takes no answer: the service's sentence.
        TicketModel closed;
        closed.setProperty("ticket", 2);
        QCoro::waitFor(closed.load());
        QSignalSpy failed(&closed, &TicketModel::failed);
        closed.reply(u"Encore moi"_s, {});
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), u"Ce ticket est résolu."_s);
    }

    // The screens' images carry the program's identity and the member's cookies, and follow them.
    void photoWithTheMembersCookies()
    {
        SiteImages images;
        QNetworkAccessManager *access = images.create(this);
        const auto fetch = [access] {
            QNetworkReply *r = access->get(QNetworkRequest(QUrl(TicketModel::photoAddress(u"1"_s))));
            // A reply not finished within 5 seconds gives 0, which equals neither of the expected
            // statuses.
            if (!QTest::qWaitFor([r] { return r->isFinished(); }, 5000))
                return 0;
            // Deletion waits for the event loop, so the reply can still be read in the lines
            // below.
            r->deleteLater();
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return status == 200 && r->readAll().startsWith("\x89PNG") ? 200 : status;
        };
        QCOMPARE(fetch(), 200);
        const RecordedRequest got = service().requests(u"/ticket_file.php"_s).last();
        QCOMPARE(got.header("X-VL-App"), Site::appId().toUtf8());
        QVERIFY(!got.cookie("VLSESS").isEmpty());
        // The manager was created before the cookies are cleared, and its next request is refused
        // with 403. It therefore works with the member's current cookies and not with a copy taken
        // at creation.
        Site::clearCookies();
        QCOMPARE(fetch(), 403);
        // Deleted here, while the factory that made it still exists; its parent, the test object,
        // would keep it until the end of the run.
        delete access;
    }

    // Last: from here on the program's clock is stepped by hand. An open ticket loads again every
    // 10 s, so that the staff's answer comes in, and stops with its page.
    void openTicketReloads()
    {
        Clock::instance().setManual(QDateTime::currentMSecsSinceEpoch());
        const auto loads = [this] { return service().requests(tickets).size(); };
        TicketModel m;
        m.setProperty("ticket", 1);
        QSignalSpy loaded(&m, &TicketModel::loaded);
        m.start();
        // The first load comes from start() itself, without any step of the clock.
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(loads(), 1);
        QCOMPARE(service().requests(tickets).first().query, u"id=1"_s);
        // One millisecond short of the interval must load nothing; the single millisecond added
        // further down completes it and brings the second load.
        Clock::instance().advance(TicketModel::reloadMs - 1);
        // Gives an unwanted request time to arrive before the count is compared.
        TestService::waitForReplies();
        QCOMPARE(loads(), 1);
        Clock::instance().advance(1);
        QTRY_COMPARE(loaded.size(), 2);
        QCOMPARE(loads(), 2);
        Clock::instance().advance(TicketModel::reloadMs);
        // Waiting for the load to finish before stop() leaves no request under way that could
        // raise the counts afterwards.
        QTRY_COMPARE(loaded.size(), 3);
        m.stop();
        // A whole interval passes after stop(), and both counts must remain at 3.
        Clock::instance().advance(TicketModel::reloadMs);
        TestService::waitForReplies();
        QCOMPARE(loads(), 3);
        QCOMPARE(loaded.size(), 3);
    }
};

QTEST_MAIN(TicketsTest)
#include "TicketsTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Every page under every fault the development service stages: the real window's QML and models in
// this process, the service in-process, the program's clock stepped by the test. For each cell: the
// window keeps turning, the member sees a French sentence or a spinner within 10 s where the work
// waits, the page recovers by itself once the fault is lifted (or with one "Réessayer" where it
// offers one), and nothing typed, no resume position and not the session is lost.
//
// One test function per fault (a column of the table), run for each page (a row, the global data):
// each call is one cell, well inside Qt Test's watchdog. VELMORA_FAULT_ROW=live runs one row only,
// as CTest does (e2e-faults-live, e2e-faults-chat, …, side by side).

#include "AppState.h"
#include "Clock.h"
#include "CookieJar.h"
#include "ResumeStore.h"
#include "RootWindow.h"
#include "ServiceControl.h"
#include "Site.h"
#include "TestService.h"
#include "UnreadCounts.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 stepMs = 250; // the program's clock moves by this much at a time
constexpr qint64 showWithinMs = 10'000;
constexpr qint64 faultMs = 30'000;
constexpr qint64 stillPictureMs = 1'000; // a live picture that has not moved for this long stands still

// What the member reads as "it failed, and why" or "it waits".
const QRegularExpression failureWords(u"Vérifie ta connexion|réessaie|Réessaie|Connecte-toi|Impossible|non envoyé|"
                                      "Connexion impossible"_s);

void visibleItems(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item || !item->isVisible() || item->opacity() == 0)
        return;
    out.append(item);
    for (QQuickItem *child : item->childItems())
        visibleItems(child, out);
}

QString textOf(const QQuickItem *item)
{
    const QString text = item->property("text").toString();
    return text.isEmpty() ? item->property("title").toString() : text;
}

bool isA(const QQuickItem *item, const char *kind)
{
    for (const QMetaObject *m = item->metaObject(); m; m = m->superClass()) {
        if (QByteArray(m->className()).contains(kind))
            return true;
    }
    return false;
}

enum class Kind { Http, Media, Socket };

struct Column
{
    const char *name;
    const char *function; // the test function that runs it
    Kind kind;
    QString fault; // for the service's outage, the media's or the chat's control
    int paceMs;    // real milliseconds per step of the program's clock
};

// The 45 kB/s line is a real line: pages need real time to load through it.
const QList<Column> columns{
    {"unreachable", "unreachable", Kind::Http, u"unreachable"_s, 10},
    {"500", "status500", Kind::Http, u"500"_s, 10},
    {"401", "status401", Kind::Http, u"401"_s, 10},
    {"drip", "drip", Kind::Http, u"drip"_s, 10},
    {"media-dead", "mediaDead", Kind::Media, u"dead"_s, 10},
    {"media-stalled", "mediaStalled", Kind::Media, u"stall"_s, 10},
    {"socket-silent", "socketSilent", Kind::Socket, u"silence"_s, 10},
    {"socket-dropped", "socketDropped", Kind::Socket, u"drop"_s, 10},
    {"tokens-refused", "tokensRefused", Kind::Socket, u"refuse"_s, 10},
    {"line-45kBps", "line45kBps", Kind::Http, u"line"_s, 50},
};

const QStringList rows{u"live"_s,    u"chat"_s,    u"replays"_s,       u"recordings"_s, u"messages"_s,
                       u"friends"_s, u"tickets"_s, u"notifications"_s, u"account"_s};

// One cell's figures, printed at the end.
struct Figures
{
    QString cell;
    bool applies = false;
    qint64 shownMs = -1;     // program time from the fault to a sentence or spinner
    qint64 stillMs = -1;     // live: the longest the picture stood still with neither
    qint64 recoveredMs = -1; // program time from the lift to the page working again
    bool retried = false;    // recovered through one "Réessayer"
    qint64 lateMs = 0;       // the longest the event loop was late during the cell
    qint64 wallMs = 0;
    bool passed = false;
};

// Cells that still fail, and why: each is a fault of the program left to fix.
const QHash<QString, QString> &knownFaults()
{
    static const QHash<QString, QString> faults{};
    return faults;
}

} // namespace

class FaultMatrixTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;
    std::unique_ptr<ServiceControl> control;
    std::unique_ptr<AppState> app;
    std::unique_ptr<UnreadCounts> unread;
    std::unique_ptr<QQuickView> view;
    QList<Figures> figures;
    QElapsedTimer wall;
    QString draft;
    int draftsSent = 0;
    // The live picture, watched on real time as the player plays: where it stands, when it last
    // moved, and when it last moved or had a spinner or a sentence beside it.
    struct Picture
    {
        double position = -1;
        QElapsedTimer moved;
        QElapsedTimer explained;
        qint64 longestStill = 0; // with neither a spinner nor a sentence, since the fault began
    } picture;
    QTimer pictureWatch;

    DevService &service() { return t->service(); }
    QQuickItem *root() const { return view->rootObject(); }

    QList<QQuickItem *> shown(QQuickItem *under = nullptr) const
    {
        QList<QQuickItem *> out;
        visibleItems(under ? under : root(), out);
        return out;
    }
    QQuickItem *named(const QString &objectName) const
    {
        for (QQuickItem *item : shown()) {
            if (item->objectName() == objectName)
                return item;
        }
        return nullptr;
    }
    QQuickItem *withText(const QString &text, const char *kind = "") const
    {
        for (QQuickItem *item : shown()) {
            if (textOf(item) == text && isA(item, kind))
                return item;
        }
        return nullptr;
    }
    bool press(const QString &text)
    {
        QQuickItem *button = withText(text, "Button");
        return button && QMetaObject::invokeMethod(button, "clicked");
    }
    bool openFirstConversation() const
    {
        for (QQuickItem *item : shown(named(u"convs"_s))) {
            if (isA(item, "ItemDelegate"))
                return QMetaObject::invokeMethod(item, "clicked");
        }
        return false;
    }
    // A French sentence of failure, or a spinner that turns, in the part of the window the row is
    // about (the chat's column, the live page's stage: each has spinners of its own); or, once the
    // session is lost, the window's sign-in screen.
    bool waitingShown(const QString &row) const
    {
        if (!app->logged() && withText(u"Se connecter"_s, "Button"))
            return true;
        const QString part = row == u"chat" ? u"chatColumn"_s : row == u"live" ? u"stage"_s : QString();
        QQuickItem *under = part.isEmpty() ? nullptr : named(part);
        if (!part.isEmpty() && !under)
            return false;
        for (QQuickItem *item : shown(under)) {
            if (isA(item, "BusyIndicator") ? item->property("running").toBool()
                                           : failureWords.match(textOf(item)).hasMatch())
                return true;
        }
        return false;
    }
    // What the window shows, for a failure's message.
    QString screenText() const
    {
        QStringList texts;
        for (QQuickItem *item : shown()) {
            if (!textOf(item).isEmpty())
                texts.append(textOf(item));
        }
        return texts.join(u" | "_s);
    }
    // Where the live page's picture stands; -1 when no picture is shown.
    double livePosition() const
    {
        for (QQuickItem *item : shown(named(u"stage"_s))) {
            if (isA(item, "VideoSurface")) {
                const auto *video = item->property("video").value<QObject *>();
                return video ? video->property("position").toDouble() : -1;
            }
        }
        return -1;
    }
    void watchPicture()
    {
        const double now = livePosition();
        if (now >= 0 && now != picture.position)
            picture.moved.restart();
        picture.position = now;
        if (picture.moved.elapsed() < stillPictureMs || waitingShown(u"live"_s))
            picture.explained.restart();
        picture.longestStill = std::max(picture.longestStill, picture.explained.elapsed());
    }
    int count(const QString &listName) const
    {
        QQuickItem *list = named(listName);
        return list ? list->property("count").toInt() : -1;
    }

    // Moves the program's clock a step at a time, at the column's pace, until `done` or `ms` have
    // passed; returns the program time it took, -1 when `done` never held.
    qint64 spend(qint64 ms, int paceMs, const std::function<bool()> &done)
    {
        for (qint64 spent = 0;; spent += stepMs) {
            if (done && done())
                return spent;
            if (spent >= ms)
                return -1;
            Clock::instance().advance(stepMs);
            QTest::qWait(paceMs);
        }
    }

    void stage(const Column &column, bool on)
    {
        switch (column.kind) {
        case Kind::Http:
            QVERIFY(service().outage(on ? column.fault : u"none"_s, on && column.fault == u"line" ? 45'000 : 0));
            break;
        case Kind::Media:
            QVERIFY(control->media(on ? u"{\"fault\":\"%1\"}"_s.arg(column.fault) : u"{\"fault\":\"none\"}"_s));
            break;
        case Kind::Socket:
            if (column.fault == u"refuse")
                QVERIFY(control->steerChat(on ? u"{\"tokens\":\"refuse\",\"drop\":true}"_s : u"{\"tokens\":\"ok\"}"_s));
            else if (on)
                QVERIFY(control->steerChat(u"{\"%1\":true}"_s.arg(column.fault)));
            break;
        }
    }

    // --- the rows ---------------------------------------------------------------------------

    static Page::Value pageOf(const QString &row)
    {
        static const QHash<QString, Page::Value> pages{
            {u"live"_s, Page::Live},         {u"chat"_s, Page::Live},
            {u"replays"_s, Page::Replays},   {u"recordings"_s, Page::Recordings},
            {u"messages"_s, Page::Messages}, {u"friends"_s, Page::Messages},
            {u"tickets"_s, Page::Tickets},   {u"notifications"_s, Page::Notifs},
            {u"account"_s, Page::Account}};
        return pages.value(row);
    }
    // The pages that load once when shown meet the fault as the member opens them; the others are
    // open, with something typed, when it begins.
    static bool visitedDuringFault(const QString &row)
    {
        return row == u"replays" || row == u"recordings" || row == u"notifications" || row == u"friends";
    }
    // Where work waits on what the fault breaks, so that the member must be told. Elsewhere (the
    // socket's faults on any page: the chat reads its messages through its fetches meanwhile) the
    // cell asks that nothing breaks and that the page still works after the lift.
    static bool applies(const QString &row, const Column &column)
    {
        if (column.kind == Kind::Media)
            return row == u"live";
        return column.kind == Kind::Http;
    }
    // How long the page's own retries may take, on the program's clock: the chat's socket is given
    // up after a minute of silence and its fetches then come every 8 to 10.5 s; the live stream, once
    // its quick retries are spent, is loaded again after up to a minute, then takes seconds to start.
    static qint64 retryPeriod(const QString &row) { return row == u"chat" || row == u"live" ? 90'000 : 30'000; }

    // The page shows what it is for.
    bool working(const QString &row) const
    {
        if (row == u"live")
            return picture.moved.elapsed() < stillPictureMs && !waitingShown(row);
        if (row == u"chat")
            return count(u"messages"_s) > 0 && named(u"field"_s);
        if (row == u"replays")
            return count(u"replayList"_s) > 0
                && !withText(u"Impossible de charger les replays. Vérifie ta connexion."_s);
        if (row == u"recordings")
            return withText(u"Mes enregistrements"_s) != nullptr;
        if (row == u"messages")
            return named(u"composer"_s) && count(u"messages"_s) > 0;
        if (row == u"friends")
            return named(u"addField"_s) && withText(u"Mes amis"_s);
        if (row == u"tickets")
            return named(u"subject"_s) != nullptr || count(u"tickets"_s) > 0;
        if (row == u"notifications")
            return count(u"notifs"_s) > 0;
        return named(u"status"_s) && withText(u"🔄 Actualiser mon statut"_s);
    }

    // Opens the part of the page the row is about, and types what must not be lost.
    void prepare(const QString &row)
    {
        draft = u"Brouillon %1 %2"_s.arg(row).arg(figures.size());
        if (row == u"chat")
            named(u"field"_s)->setProperty("text", draft);
        if (row == u"messages") {
            QTRY_VERIFY(openFirstConversation()); // once the list has made its rows
            QTRY_VERIFY(named(u"composer"_s) && count(u"messages"_s) > 0);
            named(u"composer"_s)->setProperty("text", draft);
        }
        if (row == u"friends")
            QVERIFY(press(u"👥 Mes amis"_s));
        if (row == u"tickets") {
            QVERIFY(press(u"＋ Nouveau ticket"_s));
            QTRY_VERIFY(named(u"subject"_s));
            named(u"subject"_s)->setProperty("text", draft);
            named(u"body"_s)->setProperty("text", u"Le direct se coupe."_s);
        }
    }
    // What the member does while the fault lasts: what waits on the service.
    void act(const QString &row)
    {
        if (row == u"chat")
            QMetaObject::invokeMethod(named(u"field"_s), "accepted");
        if (row == u"messages")
            QMetaObject::invokeMethod(named(u"composer"_s), "accepted");
        if (row == u"tickets")
            QVERIFY(press(u"Envoyer au support"_s));
        if (row == u"account")
            QVERIFY(press(u"🔄 Actualiser mon statut"_s));
    }
    // Once the fault is lifted: what shows that the page works again, from what it shows now.
    std::function<bool()> recovery(const QString &row)
    {
        if (row == u"chat") {
            const int before = count(u"messages"_s);
            control->steerChat(u"{\"say\":{\"pseudo\":\"Lou\",\"message\":\"De retour\"}}"_s);
            return [this, before] { return count(u"messages"_s) > before; };
        }
        if (row == u"messages") {
            const int before = count(u"messages"_s);
            service().arrive(QUrlQuery(u"what=message"_s));
            return [this, before] { return count(u"messages"_s) > before; };
        }
        if (row == u"tickets")
            return [this] { return !named(u"subject"_s) && screenText().contains(draft); }; // the new ticket shown
        if (row == u"account") {
            const qint64 before = app->refreshedAt();
            return [this, before] { return app->refreshedAt() > before && working(u"account"_s); };
        }
        return [this, row] { return working(row) && !waitingShown(row); };
    }
    // The member's one retry: the page's "Réessayer", or doing again what failed. A session the
    // service no longer knew leaves the signed-out notice: its "Se connecter" opens the sign-in
    // sheet, which finds the session known again and closes on the account page, asking the
    // service who is signed in (the web sheet is not drawn here: the test asks as it does).
    bool retry(const QString &row)
    {
        if (!app->logged() && withText(u"Se connecter"_s, "Button")) {
            app->refresh();
            return true;
        }
        if (row == u"chat" || row == u"messages") {
            act(row);
            return true;
        }
        if (row == u"tickets")
            return press(u"Envoyer au support"_s);
        if (row == u"account")
            return press(u"🔄 Actualiser mon statut"_s);
        return press(u"Réessayer"_s);
    }
    // After the lift, the typed text is still there, or it reached the service.
    bool kept(const QString &row) const
    {
        if (row == u"chat" || row == u"messages") {
            QQuickItem *field = named(row == u"chat" ? u"field"_s : u"composer"_s);
            if (field && field->property("text").toString() == draft)
                return true;
            const QString path = row == u"chat" ? u"/chat/api.php"_s : u"/sys/dm.php"_s;
            const QList<RecordedRequest> sent = t->service().requests(path);
            return std::any_of(sent.begin(), sent.end(), [this](const RecordedRequest &r) {
                const QByteArray form = QByteArray(r.body).replace('+', ' ');
                return QString::fromUtf8(QByteArray::fromPercentEncoding(form)).contains(draft);
            });
        }
        if (row == u"tickets") {
            QQuickItem *subject = named(u"subject"_s);
            return (subject && subject->property("text").toString() == draft) || screenText().contains(draft);
        }
        return true;
    }

    // One cell: the current test function's fault on the current global row's page.
    void runCell()
    {
        QFETCH_GLOBAL(QString, row);
        const Column &col = *std::ranges::find_if(
            columns, [](const Column &c) { return qstrcmp(c.function, QTest::currentTestFunction()) == 0; });
        Figures f{u"%1/%2"_s.arg(row, QLatin1String(col.name)), applies(row, col)};
        QElapsedTimer cellWall;
        cellWall.start();
        // The event loop's lateness: a window that freezes shows here before anywhere else.
        QElapsedTimer beat;
        beat.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker,
                         [&] { f.lateMs = std::max(f.lateMs, beat.restart() - 20); });
        ticker.start(20);

        // A fresh visit, signed in, from another page.
        t->reset();
        QVERIFY(control->steer(u"{\"reset\":true,\"ads\":null}"_s));
        t->signIn();
        QCoro::waitFor(app->reload());
        QVERIFY(app->logged());
        ResumeStore::save(u"vid-1"_s, 42);
        const Page::Value page = pageOf(row);
        app->setPage(page == Page::Account ? Page::Recordings : Page::Account);
        QTRY_VERIFY(named(u"screen"_s));
        QTest::qWait(20);

        const bool during = visitedDuringFault(row);
        if (during)
            stage(col, true);
        app->setPage(page);
        if (!during) {
            QTRY_VERIFY_WITH_TIMEOUT(row == u"messages" ? count(u"convs"_s) > 0 : working(row), 20'000);
            prepare(row);
            stage(col, true);
            act(row);
        } else {
            prepare(row);
        }
        if (QTest::currentTestFailed())
            return;

        // The player's waits (its stall rule, libmpv's own) run on real time: where the fault
        // reaches the live picture, the program's clock runs at real pace.
        const int pace = row == u"live" && f.applies ? int(stepMs) : col.paceMs;
        picture.explained.restart();
        picture.longestStill = 0;
        f.shownMs = spend(showWithinMs, pace, [&] { return waitingShown(row); });
        const QString shownAtFault = screenText();
        spend(faultMs - std::max<qint64>(f.shownMs, 0), pace, {});
        stage(col, false);
        // The page's own retries within its period on the program's clock, then one "Réessayer".
        // A window that lost the session waits for the member to sign in again, not for a retry.
        const std::function<bool()> recovered = recovery(row);
        const qint64 waited = spend(retryPeriod(row), pace, [&] { return recovered() || !app->logged(); });
        f.recoveredMs = recovered() ? waited : -1;
        if (f.recoveredMs < 0 && retry(row)) {
            f.retried = true;
            f.recoveredMs = spend(retryPeriod(row), pace, recovered);
        }
        if (row == u"live")
            f.stillMs = picture.longestStill;
        f.wallMs = cellWall.elapsed();

        QStringList faults;
        // On the live page the player's buffer may ride the fault out: what counts is how long the
        // picture stood still with nothing said.
        if (row == u"live" ? f.stillMs >= showWithinMs : f.applies && f.shownMs < 0)
            faults.append(u"no French sentence and no spinner within 10 s: "_s + shownAtFault);
        if (f.recoveredMs < 0)
            faults.append(u"the page did not recover: "_s + screenText());
        if (!kept(row))
            faults.append(u"the typed text is lost: "_s + draft);
        const QList<QNetworkCookie> cookies = Site::jar().cookiesForUrl(QUrl(t->origin()));
        const bool sessionKept =
            std::any_of(cookies.begin(), cookies.end(), [](const QNetworkCookie &c) { return c.name() == "VLSESS"; });
        if (!app->logged() || !sessionKept)
            faults.append(u"the session is lost"_s);
        if (ResumeStore::position(u"vid-1"_s) != 42.0)
            faults.append(u"a resume position is lost"_s);
        if (f.lateMs >= 5'000)
            faults.append(u"the window froze for %1 ms"_s.arg(f.lateMs));
        f.passed = faults.isEmpty();
        figures.append(f);
        const QString known = knownFaults().value(f.cell);
        if (!known.isEmpty())
            QEXPECT_FAIL("", qPrintable(known), Continue);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        wall.start();
        const QString only = qEnvironmentVariable("VELMORA_FAULT_ROW");
        QVERIFY2(only.isEmpty() || rows.contains(only),
                 qPrintable(u"VELMORA_FAULT_ROW=%1 names none of the rows: %2"_s.arg(only, rows.join(u", "_s))));
        Clock::instance().setManual(1'700'000'000'000);
        t = std::make_unique<TestService>();
        control = std::make_unique<ServiceControl>(*t);
        t->signIn();
        app = std::make_unique<AppState>(nullptr);
        unread = std::make_unique<UnreadCounts>(nullptr);
        unread->follow(app.get());
        view = openRootView();
        QVERIFY2(view->status() == QQuickView::Ready, qPrintable(view->errors().value(0).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(app->hasMe() && app->logged(), 10'000);
        picture.moved.start();
        picture.explained.start();
        connect(&pictureWatch, &QTimer::timeout, this, &FaultMatrixTest::watchPicture);
        pictureWatch.start(100);
    }

    void cleanupTestCase()
    {
        for (const Figures &f : std::as_const(figures))
            qInfo().noquote() << u"%1 %8 %2 shown %3%9 recovered %4%5 late %6 ms wall %7 ms"_s.arg(f.cell, -32)
                                     .arg(f.applies ? u"applies"_s : u"n/a    "_s)
                                     .arg(f.shownMs < 0 ? u"-"_s : u"%1 s"_s.arg(f.shownMs / 1000.0))
                                     .arg(f.recoveredMs < 0 ? u"-"_s : u"%1 s"_s.arg(f.recoveredMs / 1000.0))
                                     .arg(f.retried ? u" (Réessayer)"_s : QString())
                                     .arg(f.lateMs)
                                     .arg(f.wallMs)
                                     .arg(f.passed ? u"pass"_s : u"FAIL"_s)
                                     .arg(f.stillMs < 0 ? QString() : u" (still %1 s)"_s.arg(f.stillMs / 1000.0));
        qInfo().noquote() << u"%1 cells in %2 s of wall time"_s.arg(figures.size()).arg(wall.elapsed() / 1000.0);
        view.reset();
        unread.reset();
        app.reset();
    }

    // The rows: every page, or only the one VELMORA_FAULT_ROW names.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("row");
        const QString only = qEnvironmentVariable("VELMORA_FAULT_ROW");
        for (const QString &row : rows) {
            if (only.isEmpty() || row == only)
                QTest::newRow(qPrintable(row)) << row;
        }
    }

    // The columns, one fault each.
    void unreachable() { runCell(); }
    void status500() { runCell(); }
    void status401() { runCell(); }
    void drip() { runCell(); }
    void mediaDead() { runCell(); }
    void mediaStalled() { runCell(); }
    void socketSilent() { runCell(); }
    void socketDropped() { runCell(); }
    void tokensRefused() { runCell(); }
    void line45kBps() { runCell(); }
};

QTEST_MAIN(FaultMatrixTest)
#include "FaultMatrixTest.moc"

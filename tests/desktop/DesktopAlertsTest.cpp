// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications on a private session bus, with a notification server of the test's own:
// what is sent, one per conversation, when nothing is sent, and where clicking one leads.

#include "AppState.h"
#include "DesktopAlerts.h"
#include "DesktopServices.h"
#include "TestService.h"
#include "UnreadCounts.h"
#include "UnreadMemory.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The desktop's side of notifications, on a connection of its own to the test's private bus.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        QString app;
        uint replaces = 0;
        QString icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;
    };
    QList<Shown> shown;
    QStringList capabilities{u"actions"_s, u"body"_s};
    uint next = 1;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        const uint id = replaces ? replaces : next++;
        shown.append({app, replaces, icon, summary, body, actions, hints, id});
        return id;
    }
};

UnreadAlert fromMax(const QString &line)
{
    return {u"conv:1"_s, u"Nouveau message de Max"_s, line, Page::Messages, 1, u"Max"_s};
}

const UnreadAlert fromZoe{u"conv:2"_s, u"Nouveau message de Zoé"_s, u"Coucou"_s, Page::Messages, 2, u"Zoé"_s};
const UnreadAlert fromSupport{u"ticket:1"_s, u"Réponse du support"_s, u"Le direct se coupe"_s, Page::Tickets, 1, {}};

const QString path = u"/org/freedesktop/Notifications"_s;
const QString service = u"org.freedesktop.Notifications"_s;

int toldAbsent = 0;
QtMessageHandler previousHandler = nullptr;
void countAbsent(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(u"not told on the desktop"))
        ++toldAbsent;
    previousHandler(type, context, message);
}

} // namespace

class DesktopAlertsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestService> t;
    QDBusConnection desktop{u"unset"_s};
    std::unique_ptr<FakeNotifications> server;
    bool active = false;
    QList<UnreadAlert> opened;

    std::unique_ptr<DesktopAlerts> alerts()
    {
        return std::make_unique<DesktopAlerts>(
            QDBusConnection::sessionBus(), [this] { return active; },
            [this](const UnreadAlert &alert) { opened.append(alert); });
    }
    void click(uint id, const QString &action = u"default"_s)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, service, u"ActionInvoked"_s);
        signal << id << action;
        QVERIFY(desktop.send(signal));
    }
    // A call to the desktop, answered: what the bus brought the program before it has been handled.
    static void roundTrip()
    {
        QDBusPendingCallWatcher call(QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(service, path, service, u"GetCapabilities"_s)));
        QSignalSpy answered(&call, &QDBusPendingCallWatcher::finished);
        QVERIFY(answered.wait());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        t = std::make_unique<TestService>();
        desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"desktop"_s);
        QVERIFY(desktop.isConnected());
    }
    void init()
    {
        server = std::make_unique<FakeNotifications>();
        QVERIFY(desktop.registerObject(path, server.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(service));
        active = false;
        opened.clear();
        UnreadMemory::setDesktopAlerts(true);
    }
    void cleanup()
    {
        desktop.unregisterService(service);
        desktop.unregisterObject(path);
    }

    // Sent with the program's name, icon and desktop entry and a default action; a later message
    // of the same conversation replaces its notification, another conversation has its own.
    void onePerConversation()
    {
        const auto a = alerts();
        a->tell(fromMax(u"Tu es là ?"_s));
        QTRY_COMPARE(server->shown.size(), 1);
        const FakeNotifications::Shown first = server->shown.front();
        QCOMPARE(first.app, u"Velmora"_s);
        QCOMPARE(first.icon, u"fr.velmora.Velmora"_s);
        QCOMPARE(first.hints.value(u"desktop-entry"_s).toString(), u"fr.velmora.Velmora"_s);
        QCOMPARE(first.summary, u"Nouveau message de Max"_s);
        QCOMPARE(first.body, u"Tu es là ?"_s);
        QVERIFY(first.actions.contains(u"default"_s));
        QCOMPARE(first.replaces, 0u);

        a->tell(fromMax(u"Je t'attends."_s));
        QTRY_COMPARE(server->shown.size(), 2);
        QCOMPARE(server->shown[1].replaces, first.id);
        QCOMPARE(server->shown[1].body, u"Je t'attends."_s);
        a->tell(fromZoe);
        QTRY_COMPARE(server->shown.size(), 3);
        QCOMPARE(server->shown[2].replaces, 0u);

        // Once the member closed it, the next one of that conversation is a new notification.
        QDBusMessage closed = QDBusMessage::createSignal(path, service, u"NotificationClosed"_s);
        closed << first.id << 2u;
        QVERIFY(desktop.send(closed));
        roundTrip();
        a->tell(fromMax(u"Allô ?"_s));
        QTRY_COMPARE(server->shown.size(), 4);
        QCOMPARE(server->shown[3].replaces, 0u);
    }

    // A desktop that reads markup gets a member's text as text.
    void markupIsEscaped()
    {
        server->capabilities.append(u"body-markup"_s);
        const auto a = alerts();
        QTRY_VERIFY(a->readsMarkup());
        a->tell(fromMax(u"<b>gras</b> & <a href=\"x\">lien</a>"_s));
        QTRY_COMPARE(server->shown.size(), 1);
        QCOMPARE(server->shown.front().body,
                 u"&lt;b&gt;gras&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;lien&lt;/a&gt;"_s);
    }

    // Summaries are plain text: a service's markup in them never reaches the desktop.
    void titlesArePlainText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tags") << u"<b>Lou</b> <img src=\"http://x/a.png\"> t'a ajouté"_s << u"Lou t'a ajouté"_s;
        QTest::newRow("a link") << u"<a href='x'>Max</a> t'a écrit"_s << u"Max t'a écrit"_s;
        QTest::newRow("no tag") << u"1 < 2 et 3 > 2"_s << u"1 < 2 et 3 > 2"_s;
    }
    void titlesArePlainText()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        const auto a = alerts();
        a->tell({u"notif:1"_s, title, {}, Page::Notifs, 0, {}});
        QTRY_COMPARE(server->shown.size(), 1);
        QCOMPARE(server->shown.front().summary, shown);
    }

    // A flood of arrivals at once: only a few calls are on their way, and only the latest
    // notifications are remembered for their click.
    void floodsAreBounded()
    {
        const auto a = alerts();
        for (int i = 0; i < 1'000; ++i)
            a->tell({u"notif:%1"_s.arg(i), u"Nouveau"_s, {}, Page::Notifs, 0, {}});
        QTRY_VERIFY(!server->shown.isEmpty());
        roundTrip();
        QCOMPARE_LE(server->shown.size(), 16);
        const uint oldest = server->shown.front().id;
        for (int i = 0; i < 100; ++i) {
            const qsizetype before = server->shown.size();
            a->tell({u"notif:late%1"_s.arg(i), u"Nouveau"_s, {}, Page::Notifs, 0, {}});
            QTRY_COMPARE(server->shown.size(), before + 1);
        }
        const uint latest = server->shown.back().id;
        click(oldest);
        click(latest);
        QTRY_COMPARE(opened.size(), 1);
        roundTrip();
        QCOMPARE(opened.size(), 1);
    }

    // Nothing while the window is the active one, nor when the member turned them off.
    void silentWhenActiveOrOff()
    {
        const auto a = alerts();
        active = true;
        a->tell(fromMax(u"un"_s));
        active = false;
        UnreadMemory::setDesktopAlerts(false);
        a->tell(fromMax(u"deux"_s));
        UnreadMemory::setDesktopAlerts(true);
        a->tell(fromZoe);
        QTRY_COMPARE(server->shown.size(), 1);
        QCOMPARE(server->shown.front().summary, u"Nouveau message de Zoé"_s); // the others would come first
    }

    // The window's one door to the desktop: an arrival told through it is a notification, its
    // click comes back to the window, and the media panel is on the bus beside it.
    void windowReachesTheDesktopThroughItsServices()
    {
        DesktopServices services(
            {[] {}, [] { return false; }, [this](const UnreadAlert &alert) { opened.append(alert); }});
        services.tell(fromZoe);
        QTRY_COMPARE(server->shown.size(), 1);
        QCOMPARE(server->shown.front().summary, fromZoe.title);
        click(server->shown.front().id);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.front().key, fromZoe.key);
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.mpris.MediaPlayer2.velmora"_s));
    }

    // Clicking one brings the window to its page with its conversation or ticket asked for;
    // another action or another program's notification does nothing.
    void clickOpensItsPage()
    {
        t->reset();
        AppState app(nullptr);
        UnreadCounts counts(nullptr);
        counts.follow(&app);
        QTRY_VERIFY(app.hasMe());
        const auto a = std::make_unique<DesktopAlerts>(
            QDBusConnection::sessionBus(), [] { return false; },
            [&counts](const UnreadAlert &alert) { counts.show(alert); });
        a->tell(fromMax(u"Tu es là ?"_s));
        a->tell(fromSupport);
        QTRY_COMPARE(server->shown.size(), 2);
        const uint max = server->shown[0].id, support = server->shown[1].id;

        click(support, u"other"_s);
        click(support + 100);
        roundTrip();
        QCOMPARE(app.page(), Page::Live);

        click(max);
        QTRY_COMPARE(app.page(), Page::Messages);
        QCOMPARE(counts.wantedConv(), 1LL);
        QCOMPARE(counts.wantedName(), u"Max"_s);
        counts.clearWanted();
        click(support);
        QTRY_COMPARE(app.page(), Page::Tickets);
        QCOMPARE(counts.wantedTicket(), 1LL);
        QCOMPARE(counts.wantedConv(), 0LL);
    }

    // A desktop without a notification service: said once in the log, nothing else.
    void noServiceIsToldOnce()
    {
        cleanup();
        toldAbsent = 0;
        previousHandler = qInstallMessageHandler(countAbsent);
        const auto a = alerts();
        a->tell(fromMax(u"un"_s));
        a->tell(fromZoe);
        QTRY_COMPARE(toldAbsent, 1);
        roundTrip(); // after the second refusal
        qInstallMessageHandler(previousHandler);
        QCOMPARE(toldAbsent, 1);
    }
};

QTEST_GUILESS_MAIN(DesktopAlertsTest)
#include "DesktopAlertsTest.moc"

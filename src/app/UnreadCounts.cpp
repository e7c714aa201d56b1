// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnreadCounts.h"

#include "AppLog.h"
#include "AppState.h"
#include "Clock.h"
#include "Endpoints.h"
#include "Site.h"
#include "UnreadMemory.h"

#include <QJSEngine>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype maxLine = 200; // a desktop notification shows one short line

// Text that starts with a line break gives an empty line, because the cut at the first newline
// comes before the trimming.
QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed().left(maxLine);
}
} // namespace

UnreadCounts *UnreadCounts::s_instance = nullptr;

UnreadCounts::UnreadCounts(QObject *parent) : QObject(parent)
{
    // The first object made stays the program's instance. A later one leaves the pointer alone,
    // and the destructor clears it only when it is its own.
    if (!s_instance)
        s_instance = this;
    // Each list gets its own Tasks, so one list's polling can be stopped and restarted while the
    // other two go on.
    for (Tasks *&tasks : m_polls)
        tasks = new Tasks(this);
}

UnreadCounts::~UnreadCounts()
{
    if (s_instance == this)
        s_instance = nullptr;
}

UnreadCounts *UnreadCounts::create(QQmlEngine *, QJSEngine *)
{
    if (!s_instance)
        return new UnreadCounts(nullptr); // the engine owns it
    // Without this mark the engine would take the singleton as its own and delete an object that
    // C++ code owns.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void UnreadCounts::follow(AppState *app)
{
    m_app = app;
    connect(app, &AppState::meChanged, this, [this, app] { setSignedIn(app->logged()); });
    connect(app, &AppState::pageChanged, this, [this, app] { setShownPage(app->page()); });
    // The page is set before the sign-in state: the loops that setSignedIn starts already know
    // which list to leave to its page. Nothing polls yet at this point unless the member was
    // already signed in.
    setShownPage(app->page());
    setSignedIn(app->logged());
}

void UnreadCounts::setSignedIn(bool signedIn)
{
    // A change of the member's data that leaves the sign-in state as it was must not reset the
    // counts or restart the loops.
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    forget();
    if (!signedIn)
        return;
    for (int list = 0; list < ListCount; ++list)
        startPolling(List(list));
}

void UnreadCounts::setShownPage(Page::Value page)
{
    // m_shown takes the new page before any loop restarts, since poll skips the list whose page is
    // shown. Going from Messages to Live thus restarts the messages loop alone, which asks at once
    // instead of after what remains of its minute.
    const Page::Value left = std::exchange(m_shown, page);
    // Back from a list's own page: what the member did there shows at once.
    for (int list = 0; list < ListCount; ++list) {
        if (m_signedIn && left != page && pageOf(List(list)) == left)
            startPolling(List(list));
    }
}

Page::Value UnreadCounts::pageOf(List list)
{
    // Indexed by List, so the order must follow the enum; the paths in fetch and the keys and
    // titles in announce depend on the same order.
    static constexpr std::array<Page::Value, ListCount> pages{Page::Messages, Page::Notifs, Page::Tickets};
    return pages[list];
}

QList<int> UnreadCounts::byPage() const
{
    QList<int> counts(Page::all().size(), 0);
    for (int list = 0; list < ListCount; ++list)
        counts[pageOf(List(list))] = m_counts[list];
    return counts;
}

void UnreadCounts::startPolling(List list)
{
    // The old loop is stopped before the new token is taken, so that a list has one loop at a
    // time.
    m_polls[list]->stop();
    poll(list, m_polls[list]->token());
}

QCoro::Task<> UnreadCounts::poll(List list, Tasks::Token token)
{
    while (token.live()) {
        // While the list's own page is shown the loop keeps turning without asking, so it needs no
        // restart to stay alive. The minute is counted from the end of a fetch, not from its
        // start.
        if (m_shown != pageOf(list))
            co_await fetch(list, token);
        const bool slept = co_await Clock::instance().sleep(pollMs, token);
        if (!slept)
            co_return;
    }
}

QCoro::Task<> UnreadCounts::fetch(List list, Tasks::Token token)
{
    static const std::array<QString, ListCount> paths{Endpoints::dm + u"?a=list"_s, QString(Endpoints::notifsApp),
                                                      QString(Endpoints::tickets)};
    const Answer answer = co_await Site::api(paths[list], std::nullopt, {}, {}, token);
    // The member may have signed out, or the loop may have been restarted, during the request.
    // Reading the answer then would bring back counts that forget() had cleared.
    if (!token.live())
        co_return;
    if (!answer.ok()) {
        qCDebug(lcApp) << "unread count not refreshed:" << answer; // the last count stays
        co_return;
    }
    read(list, answer.json);
}

void UnreadCounts::read(List list, const J &answer)
{
    // The three lists share m_news and m_arrivals. That works because nothing from here to
    // announce() suspends, so two readings cannot mix.
    m_news.clear();
    m_arrivals = 0;
    int count = 0;
    switch (list) {
    case Messages:
        count = readMessages(answer);
        break;
    case Notifs:
        count = readNotifs(answer);
        break;
    default:
        count = readTickets(answer);
        break;
    }
    announce(list);
    // Set only after the list was read: tell() checks this flag, and the first reading after
    // sign-in must find it still false.
    m_read[list] = true;
    if (count != m_counts[list]) {
        m_counts[list] = count;
        Q_EMIT countsChanged();
    }
}

int UnreadCounts::readMessages(const J &answer)
{
    int total = 0;
    QHash<qint64, int> unread;
    for (const J &conv : answer[u"convs"].arr()) {
        const qint64 id = conv[u"id"].i();
        const int count = UnreadMemory::addCount(0, conv[u"unread"].i());
        total = UnreadMemory::addCount(total, count);
        unread.insert(id, count);
        // Growth is measured against the previous reading, with 0 for a conversation not in it: 2
        // then 3 is told, 3 then 1 is not. A conversation marked "mine" still adds to the total
        // but is not told.
        if (count > m_convUnread.value(id) && !conv[u"mine"].b()) {
            const QString name = conv[u"with"][u"name"].s();
            tell(Messages,
                 {u"conv:"_s + QString::number(id), u"Nouveau message de "_s + name, firstLine(conv[u"last"].s()),
                  Page::Messages, id, name});
        }
    }
    m_convUnread = unread;
    return total;
}

// Only the first notifications count: this profile remembers no more of them as shown.
int UnreadCounts::readNotifs(const J &answer)
{
    const QStringList shownList = UnreadMemory::shownNotifs();
    const QSet<QString> shown(shownList.begin(), shownList.end());
    QSet<QString> unseen;
    qsizetype listed = 0;
    for (const J &n : answer[u"items"].arr()) {
        // Every entry uses up a place, even one skipped below, so the limit covers the first
        // entries of the answer and not the first unseen ones.
        if (listed++ == UnreadMemory::maxNotifs)
            break;
        const QString key = n[u"k"].s();
        // A notification without a key could never be told apart from the next one: not counted.
        if (key.isEmpty() || key.size() > UnreadMemory::maxKey || shown.contains(key) || unseen.contains(key))
            continue;
        unseen.insert(key);
        // A key that was already unseen at the last reading keeps counting but is not told again.
        if (!m_unseenNotifs.contains(key))
            tell(Notifs, {u"notif:"_s + key, firstLine(n[u"text"].s()), {}, Page::Notifs, 0, {}});
    }
    m_unseenNotifs = unseen;
    return int(unseen.size());
}

// Only the first tickets count: this profile remembers no more of them. A ticket counts when its
// status or its time of last change is not the one the member last saw: a staff message moves the
// time even where the status stays.
int UnreadCounts::readTickets(const J &answer)
{
    QHash<qint64, UnreadMemory::Ticket> listed;
    QHash<qint64, QString> subjects;
    for (const J &t : answer[u"tickets"].arr()) {
        // Only distinct tickets with a positive id fill the limit; an id listed twice keeps its
        // later entry.
        if (listed.size() == UnreadMemory::maxTickets)
            break;
        if (const qint64 id = t[u"id"].i(); id > 0) {
            listed.insert(id, {t[u"status_label"].s().left(UnreadMemory::maxStatus), t[u"updated_at"].i()});
            subjects.insert(id, t[u"subject"].s());
        }
    }
    const QHash<qint64, UnreadMemory::Ticket> seen = UnreadMemory::keepTickets(listed);
    QHash<qint64, UnreadMemory::Ticket> changed;
    for (auto it = listed.begin(); it != listed.end(); ++it) {
        // A ticket absent from seen is compared with a default Ticket.
        if (it.value() == seen.value(it.key()))
            continue;
        changed.insert(it.key(), it.value());
        // Compared with what the last reading found changed: a ticket updated at 100 is told once,
        // stays counted while it reads 100, and is told again when it reads 160.
        if (m_changedTickets.value(it.key()) != it.value())
            tell(Tickets,
                 {u"ticket:"_s + QString::number(it.key()),
                  u"Réponse du support"_s,
                  firstLine(subjects.value(it.key())),
                  Page::Tickets,
                  it.key(),
                  {}});
    }
    m_changedTickets = changed;
    return int(changed.size());
}

// What was there at sign-in is no news: only what grows after the first reading is told.
void UnreadCounts::tell(List list, const UnreadAlert &alert)
{
    if (!m_read[list])
        return;
    if (m_news.size() <= maxToldPerPoll)
        m_news.append(alert); // one more than told alone: a summary of one would say less
    ++m_arrivals;
}

// A few arrivals of one reading are told one by one; the rest in one summary, which replaces the
// list's last one.
void UnreadCounts::announce(List list)
{
    // With a limit of 3, four arrivals are all told one by one; five give three alerts and a
    // summary that says 2.
    const bool summed = m_arrivals > maxToldPerPoll + 1;
    for (const UnreadAlert &alert : m_news.first(summed ? maxToldPerPoll : m_news.size()))
        Q_EMIT arrived(alert);
    if (!summed)
        return;
    static const std::array<QString, ListCount> keys{u"more:messages"_s, u"more:notifs"_s, u"more:tickets"_s};
    static const std::array<QString, ListCount> titles{u"Nouveaux messages dans %1 autres conversations"_s,
                                                       u"%1 autres nouvelles notifications"_s,
                                                       u"Le support a répondu sur %1 autres tickets"_s};
    Q_EMIT arrived({keys[list], titles[list].arg(m_arrivals - maxToldPerPoll), {}, pageOf(list), 0, {}});
}

void UnreadCounts::forget()
{
    // The loops stop first, so that a request under way cannot fill the cleared state again.
    for (Tasks *tasks : m_polls)
        tasks->stop();
    m_read = {};
    m_convUnread.clear();
    m_unseenNotifs.clear();
    m_changedTickets.clear();
    if (m_counts != std::array<int, ListCount>{}) {
        m_counts = {};
        Q_EMIT countsChanged();
    }
}

bool UnreadCounts::desktopAlerts() const
{
    return UnreadMemory::desktopAlerts();
}

void UnreadCounts::setDesktopAlerts(bool on)
{
    if (on == desktopAlerts())
        return;
    UnreadMemory::setDesktopAlerts(on);
    Q_EMIT desktopAlertsChanged();
}

void UnreadCounts::setMessagesOnPage(int unread)
{
    // The page's figure is taken only while polling leaves this list alone, so the two do not
    // compete for the count.
    if (!m_signedIn || m_shown != Page::Messages || unread == m_counts[Messages])
        return;
    m_counts[Messages] = unread;
    Q_EMIT countsChanged();
}

void UnreadCounts::ticketSeen(qint64 ticket)
{
    // A ticket that was not counted changes nothing. Otherwise the count becomes the size of what
    // remains, as readTickets computes it.
    if (!m_changedTickets.remove(ticket))
        return;
    m_counts[Tickets] = int(m_changedTickets.size());
    Q_EMIT countsChanged();
}

void UnreadCounts::clearWanted()
{
    if (!m_wantedConv && !m_wantedTicket)
        return;
    m_wantedConv = m_wantedTicket = 0;
    m_wantedName.clear();
    Q_EMIT wantedChanged();
}

void UnreadCounts::wantTicket(qint64 ticket)
{
    // One wish at a time: asking for a ticket drops a conversation still waiting. 0 stands for
    // none, so a negative id asks for nothing.
    m_wantedConv = 0;
    m_wantedName.clear();
    m_wantedTicket = std::max<qint64>(ticket, 0);
    Q_EMIT wantedChanged();
}

void UnreadCounts::show(const UnreadAlert &alert)
{
    // A summary alert carries item 0, so it opens its page without choosing a conversation or
    // ticket.
    m_wantedConv = alert.page == Page::Messages ? alert.item : 0;
    m_wantedName = alert.page == Page::Messages ? alert.name : QString();
    m_wantedTicket = alert.page == Page::Tickets ? alert.item : 0;
    // The wish is stored and signalled before the page changes, so that the page finds it when it
    // appears.
    Q_EMIT wantedChanged();
    if (m_app)
        m_app->setPage(Page::Value(alert.page));
}

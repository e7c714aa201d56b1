// SPDX-License-Identifier: GPL-3.0-or-later
#include "SnapTour.h"

#include "AppState.h"
#include "ChatModel.h"
#include "Clock.h"
#include "Endpoints.h"
#include "LiveModel.h"
#include "MessagesModel.h"
#include "NotifsModel.h"
#include "RecordingsModel.h"
#include "ReplayCatalogue.h"
#include "ReplayModel.h"
#include "Site.h"
#include "TicketsModel.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// In milliseconds: a state is tested every pollMs for up to patienceMs, and once reached it gets
// settleMs before its picture.
constexpr int pollMs = 50;
constexpr int patienceMs = 30'000;
constexpr int settleMs = 300;
const QString me = Endpoints::me;

// Null when there is no window or it holds no T yet, so a condition looks again at each poll
// instead of keeping the pointer.
template<typename T>
T *childOf(QQuickWindow *window)
{
    return window ? window->findChild<T *>() : nullptr;
}

// Items that a repeater made have no object parent: they are found through the item tree.
QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
    // A null item comes back as null and a match as itself; otherwise the search goes depth first,
    // children in order.
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

// Kept as a plain QObject: the tour reads its properties and calls its script method by name,
// without the web engine's types.
QObject *webView(QQuickWindow *window)
{
    return window ? window->findChild<QObject *>(u"view"_s) : nullptr;
}
} // namespace

SnapTour::SnapTour(const QString &dir, QObject *parent) : QObject(parent), m_dir(dir)
{
}

// Has to take effect before the program first asks who is signed in, or run() could miss the
// loading and offline states it begins with.
QCoro::Task<bool> SnapTour::prepare()
{
    // mkpath() makes missing parent folders too, and succeeds when the folder is already there.
    if (!m_dir.mkpath(u"."_s)) {
        std::fprintf(stderr, "snap: cannot make %s\n", qPrintable(m_dir.path()));
        co_return false;
    }
    // Late, then no answer at all, for every request until the tour lifts it: a GET whose connection
    // drops is sent again, as browsers do, and one dropped answer would heal by itself.
    co_return co_await control(Endpoints::devScript,
                               "{\"path\":\"" + me.toUtf8()
                                   + "\",\"answers\":[{\"delay_ms\":1000,\"drop\":true,\"count\":100}]}");
}

// (co_await stays out of conditions throughout: GCC 12 miscompiles it there.)
QCoro::Task<int> SnapTour::run(QQuickWindow *window)
{
    // Each state builds on the one before: the sheet needs a signed-out member, and the member's
    // pages need the sign-in done through the sheet. `reached` carries the result along, so the
    // first state missed skips the rest and the exit code is 1.
    m_window = window;
    AppState *app = AppState::instance();
    // No answer and no failure yet. The scripted delay of 1000 ms leaves room for a poll of 50 ms
    // and the 300 ms of settling before the picture.
    bool reached = co_await reach(u"loading"_s, [app] { return !app->hasMe() && !app->offline(); });
    if (reached)
        reached = co_await reach(u"offline"_s, [app] { return app->offline(); });
    if (!reached)
        co_return 1;

    // An empty list of answers lifts the script set by prepare(), so that refresh() can get a real
    // answer.
    co_await control(Endpoints::devScript, "{\"path\":\"" + me.toUtf8() + "\",\"answers\":[]}");
    app->refresh();
    reached = co_await reach(u"signed-out"_s, [app] { return app->hasMe() && !app->logged() && !app->offline(); });
    if (!reached)
        co_return 1;

    // The last argument, closeOnAccount, matters to the next step, which waits until the sheet is
    // gone.
    app->openWeb(Endpoints::signIn, u"Connexion"_s, true);
    reached = co_await reach(u"login-sheet"_s, [this] {
        QObject *view = webView(m_window);
        // The address is tested as well because a view that has not begun to load also says it is
        // not loading. Only the path is compared, whatever the origin or query.
        return view && !view->property("loading").toBool()
            && view->property("url").toUrl().path() == Endpoints::signInPage;
    });
    if (reached)
        reached = co_await signInThroughSheet();
    // The test at the top of the loop also catches a failed sign-in; a miss on the last page is
    // caught by the tests after the loop.
    for (const Page::Value page : Page::all()) {
        if (!reached)
            co_return 1;
        app->setPage(page);
        // The condition holds at once, so the picture shows the page as it is 300 ms after the
        // switch, loaded or not. memberStates() visits the member's pages again and waits for the
        // content of most of them.
        reached = co_await reach(u"page-" + Page::rawValue(page), [] { return true; });
    }
    if (reached)
        reached = co_await liveStates();
    if (reached)
        reached = co_await chatStates();
    if (reached)
        reached = co_await replayStates();
    if (reached)
        reached = co_await memberStates();
    co_return reached ? 0 : 1;
}

// The live page in each of its stages, each a fresh visit of the page after steering the service.
QCoro::Task<bool> SnapTour::liveStates()
{
    // `name` is also the picture's file name, `state` is the JSON sent to the service, and `phase`
    // is what the page's model must then reach.
    struct Stage
    {
        const char *name;
        QByteArray state;
        LiveModel::Phase phase;
    };
    // The queue and the member wall both lead to the Info phase: they differ only in the state
    // sent to the service.
    const Stage stages[] = {
        {"live-play", R"({"reset":true,"ads":null})", LiveModel::Play},
        {"live-gate", R"({"reset":true,"ads":null,"state":"gate","remaining":42})", LiveModel::Gate},
        {"live-queue", R"({"reset":true,"state":"queue","position":7})", LiveModel::Info},
        {"live-wall", R"({"reset":true,"state":"member_wall","reason":"phone_required"})", LiveModel::Info},
    };
    AppState *app = AppState::instance();
    for (const Stage &stage : stages) {
        co_await control(Endpoints::devLive, stage.state);
        // The detour through another page makes this a new visit even when the live page is
        // already the one shown.
        app->setPage(Page::Replays);
        app->setPage(Page::Live);
        // The condition refers to `stage`, which stays alive because the loop waits here for
        // reach() to end.
        const bool reached = co_await reach(QString::fromLatin1(stage.name), [this, &stage] {
            const auto *live = m_window ? m_window->findChild<LiveModel *>() : nullptr;
            // The Play phase alone is not enough: the position must also pass 1, so that the
            // picture is taken with the video under way.
            return live && live->phase() == stage.phase
                && (stage.phase != LiveModel::Play || live->video()->position() > 1);
        });
        if (!reached)
            co_return false;
    }
    // Puts the service back for the states that follow. A missed stage returns before this, since
    // the tour then ends.
    co_await control(Endpoints::devLive, R"({"reset":true})");
    co_return true;
}

// The live page playing, its chat showing the poll, then the quiz.
QCoro::Task<bool> SnapTour::chatStates()
{
    struct Stage
    {
        const char *name;
        QByteArray chat;
        bool game;
    };
    const Stage stages[] = {
        {"chat-poll", R"({"reset":true,"game":null})", false},
        {"chat-game", R"({"reset":true,"poll":null,"game":"quiz"})", true},
    };
    AppState *app = AppState::instance();
    co_await control(u"/_dev/live"_s, R"({"reset":true,"ads":null})");
    for (const Stage &stage : stages) {
        co_await control(u"/_dev/chat"_s, stage.chat);
        app->setPage(Page::Replays);
        app->setPage(Page::Live);
        const bool reached = co_await reach(QString::fromLatin1(stage.name), [this, &stage] {
            const auto *live = m_window ? m_window->findChild<LiveModel *>() : nullptr;
            auto *chat = m_window ? m_window->findChild<ChatModel *>() : nullptr;
            // Both tests turn on stage.game. For "chat-poll" (false) the game title must be empty
            // and the poll question filled; for "chat-game" (true) it is the reverse. A message
            // must be there in both.
            return live && live->phase() == LiveModel::Play && live->video()->position() > 1 && chat
                && chat->msgs()->rowCount() > 0 && chat->gameTitle().isEmpty() != stage.game
                && chat->pollQuestion().isEmpty() == stage.game;
        });
        if (!reached)
            co_return false;
    }
    co_await control(u"/_dev/live"_s, R"({"reset":true})");
    co_return true;
}

// What the replays page plays: a row of the catalogue, as the page hands it to its player.
void SnapTour::playReplay(const QVariantMap &item)
{
    // The page is the `item` of the object named "screen". If either is missing nothing is set,
    // and the caller's next reach() reports the state it waited for in vain.
    QObject *screen = m_window ? m_window->findChild<QObject *>(u"screen"_s) : nullptr;
    // An empty map clears `playing` with an invalid QVariant instead of handing the page an empty
    // object.
    if (auto *page = screen ? screen->property("item").value<QObject *>() : nullptr)
        page->setProperty("playing", item.isEmpty() ? QVariant() : QVariant(item));
}

// The replays page (the catalogue, a countdown, a replay playing), then the recordings page.
QCoro::Task<bool> SnapTour::replayStates()
{
    AppState *app = AppState::instance();
    co_await control(u"/_dev/replays"_s, R"({"reset":true,"ads":null,"wait":42})");
    app->setPage(Page::Replays);
    bool reached = co_await reach(u"replays"_s, [this] {
        const auto *catalogue = m_window ? m_window->findChild<ReplayCatalogue *>() : nullptr;
        return catalogue && catalogue->rowCount() > 0;
    });
    const QVariantMap item{{u"vid"_s, u"02026120"_s}, {u"label"_s, u"Prime du 12/12"_s}};
    // Builds a condition for reach(). The inner lambda holds its own copy of the phase, since it
    // is called after this one has returned.
    const auto phase = [this](ReplayModel::Phase phase) {
        return [this, phase] {
            const auto *replay = m_window ? m_window->findChild<ReplayModel *>() : nullptr;
            return replay && replay->phase() == phase
                && (phase != ReplayModel::Play || replay->video()->position() > 1);
        };
    };
    if (reached) {
        playReplay(item);
        reached = co_await reach(u"replay-wait"_s, phase(ReplayModel::Wait));
    }
    if (reached) {
        // Cleared first, so that handing over the same item again is a change and opens the replay
        // afresh, this time with the wait at 0.
        playReplay({});
        co_await control(u"/_dev/replays"_s, R"({"wait":0})");
        playReplay(item);
        reached = co_await reach(u"replay-play"_s, phase(ReplayModel::Play));
    }
    if (reached) {
        app->setPage(Page::Recordings);
        reached = co_await reach(u"recordings"_s, [this] {
            const auto *recordings = m_window ? m_window->findChild<RecordingsModel *>() : nullptr;
            return recordings && recordings->loaded();
        });
    }
    // Reached after a miss too, because the steps above only skip one another: the service is
    // reset either way.
    co_await control(u"/_dev/replays"_s, R"({"reset":true})");
    co_return reached;
}

// The member pages again, each once its content has come, with a conversation and a ticket open.
QCoro::Task<bool> SnapTour::memberStates()
{
    AppState *app = AppState::instance();
    app->setPage(Page::Messages);
    bool reached = co_await reach(u"page-messages"_s, [this] {
        const auto *m = childOf<MessagesModel>(m_window);
        return m && m->convs()->count() > 0;
    });
    if (reached) {
        // No null test: the condition of the reach() just above has found this model in the
        // window.
        childOf<MessagesModel>(m_window)->select(1, u"Max"_s);
        reached = co_await reach(u"thread"_s, [this] {
            const QQuickItem *list = m_window ? itemNamed(m_window->contentItem(), u"messages"_s) : nullptr;
            return list && list->property("count").toInt() > 0;
        });
    }
    if (reached) {
        app->setPage(Page::Notifs);
        reached = co_await reach(u"page-notifs"_s, [this] {
            const auto *m = childOf<NotifsModel>(m_window);
            return m && m->items()->count() > 0;
        });
    }
    if (reached) {
        app->setPage(Page::Tickets);
        reached = co_await reach(u"page-tickets"_s, [this] {
            const auto *m = childOf<TicketsModel>(m_window);
            return m && m->tickets()->count() > 0;
        });
    }
    if (reached) {
        // The open ticket is a property of the model's parent, not of the model, so it is set
        // there by name.
        childOf<TicketsModel>(m_window)->parent()->setProperty("openId", 1);
        reached = co_await reach(u"ticket"_s, [this] {
            // Waits for the image itself, not just the ticket, so that the picture does not show
            // an empty frame. Only the first item of that name is tested.
            const QQuickItem *photo = m_window ? itemNamed(m_window->contentItem(), u"thumbnail"_s) : nullptr;
            return photo && photo->property("status").toInt() == 1; // Image.Ready
        });
    }
    if (reached) {
        app->setPage(Page::Account);
        reached = co_await reach(u"page-account"_s, [] { return true; });
    }
    co_return reached;
}

QCoro::Task<bool> SnapTour::signInThroughSheet()
{
    // The login form comes filled in with the demo member.
    QMetaObject::invokeMethod(webView(m_window), "runJavaScript",
                              Q_ARG(QString, u"document.getElementById('go').click()"_s));
    AppState *app = AppState::instance();
    // Both must hold: the program knows the member is signed in, and the sheet has closed, as it
    // would otherwise still be in the picture.
    co_return co_await reach(u"signed-in"_s, [app] { return app->logged() && !app->web(); });
}

// Waits for a state, then takes its picture; false if either fails. The time is counted in steps,
// not measured: with 50 ms steps and 30,000 ms of patience, the condition is tested at 0, 50 and
// so on up to 30,000, at most 601 times.
QCoro::Task<bool> SnapTour::reach(const QString &name, std::function<bool()> reached)
{
    const Tasks::Token token = m_tasks.token();
    for (int waited = 0; !reached(); waited += pollMs) {
        bool slept = false;
        if (waited < patienceMs)
            slept = co_await Clock::instance().sleep(pollMs, token);
        // Reached when the patience is used up or when sleep() returned false; both end the wait
        // with the same message.
        if (!slept) {
            std::fprintf(stderr, "snap: the state \"%s\" was not reached\n", qPrintable(name));
            co_return false;
        }
    }
    co_return co_await snap(name);
}

QCoro::Task<bool> SnapTour::snap(const QString &name)
{
    // Time for the views that the state changed to be laid out; grabWindow draws a fresh frame.
    const bool settled = co_await Clock::instance().sleep(settleMs, m_tasks.token());
    // The window is tested after the sleep, because it may have gone in the meantime.
    if (!settled || !m_window)
        co_return false;
    const QString file = m_dir.filePath(name + u".png");
    const bool saved = m_window->grabWindow().save(file);
    // Saved pictures are listed on standard output and failures on standard error. A picture that
    // cannot be saved also ends the tour, since reach() returns this result.
    std::fprintf(saved ? stdout : stderr, "snap: %s %s\n", saved ? "saved" : "cannot save", qPrintable(file));
    co_return saved;
}

// Sends JSON to one of the service's steering paths. Only prepare() acts on the result: elsewhere
// a refusal is printed and the tour goes on, so it can show up next as a state that was not
// reached.
QCoro::Task<bool> SnapTour::control(const QString &path, const QByteArray &json)
{
    const Answer answer = co_await Site::api(path, json, u"application/json"_s);
    if (!answer.ok())
        std::fprintf(stderr, "snap: the development service did not take %s\n", qPrintable(path));
    co_return answer.ok();
}

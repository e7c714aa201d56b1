// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotifsModel.h"

#include "Endpoints.h"
#include "Site.h"
#include "TimeLabels.h"
#include "UnreadMemory.h"
#include "WebAddress.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

NotifsModel::NotifsModel(QObject *parent)
    : QObject(parent),
      m_items(
          new Rows({{"line", [](const J &n) -> QVariant { return QString(n[u"icon"].s() + u' ' + n[u"text"].s()); }},
                    {"when", [](const J &n) -> QVariant { return ago(n[u"ts"].i()); }},
                    {"href", [](const J &n) -> QVariant { return n[u"href"].s(); }}},
                   this))
{
}

// Shows the list first, then tells the service what was seen. Both requests carry the token taken
// at the start, and an answer that comes after stop() is dropped.
QCoro::Task<> NotifsModel::load()
{
    const Tasks::Token token = m_tasks.token();
    m_load.begin();
    const Answer answer = co_await Site::api(Endpoints::notifsApp, std::nullopt, {}, {}, token);
    // The token is tested first, so a late answer does not touch m_load either.
    if (!token.live() || !m_load.end(answer))
        co_return;
    const QList<J> items = answer.json[u"items"].arr();
    m_items->replace(items);
    // Signalled once: later loads replace the rows while the flag stays true.
    if (!m_loaded) {
        m_loaded = true;
        Q_EMIT loadedChanged();
    }
    Site::Fields seen{{u"a"_s, u"seen"_s}};
    QStringList shown;
    for (const J &n : items) {
        // Sticky notifications count as shown here, yet they are left out of the keys reported as
        // seen to the service.
        shown.append(n[u"k"].s());
        if (!n[u"sticky"].b())
            seen.append({u"k[]"_s, n[u"k"].s()});
    }
    UnreadMemory::setShownNotifs(shown); // the sidebar counts only what this page has not shown
    const QString csrf = answer.json[u"csrf"].s();
    // One field means only "a" is there: no key to report. With two ordinary notifications there
    // are three fields, and the csrf value makes four.
    if (seen.size() < 2 || csrf.isEmpty())
        co_return;
    seen.append({u"csrf"_s, csrf});
    co_await Site::form(Endpoints::notifs, seen, token); // best effort: its answer changes nothing
}

// Looks for each path anywhere in the link, so relative and whole addresses both match. The first
// rule that matches wins, so the order counts when a link holds two of the paths.
QString NotifsModel::pageFor(const QString &href)
{
    static const QList<std::pair<QStringList, QString>> rules{
        {{u"/account/messages.php"_s, u"/account/amis.php"_s}, u"messages"_s},
        {{u"/live.php"_s}, u"live"_s},
        {{u"/account/signalements.php"_s}, u"tickets"_s},
        {{u"/replays.php"_s}, u"replays"_s},
    };
    for (const auto &[paths, page] : rules) {
        for (const QString &path : paths) {
            if (href.contains(path))
                return page;
        }
    }
    return {};
}

void NotifsModel::open(const QString &href)
{
    if (const QString page = pageFor(href); !page.isEmpty()) {
        // A missing or non-numeric id converts to 0, which the test below rejects; the tickets
        // page then opens without a particular ticket.
        const qint64 ticket = QUrlQuery(QUrl(href).query()).queryItemValue(u"id"_s).toLongLong();
        if (page == u"tickets" && ticket > 0)
            Q_EMIT showTicket(ticket);
        Q_EMIT showPage(page);
        return;
    }
    if (href.isEmpty())
        return;
    // The sheet shows pages of the service: a whole address of the service becomes its path, and
    // one of another site goes to the browser.
    const QUrl url(href);
    if (!isWebAddress(url)) {
        // Anything that is not a web address, such as a bare path, goes to the sheet unchanged.
        Q_EMIT openWeb(href, u"Velmora"_s);
    } else if (url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) == QUrl(Site::origin())) {
        // Query and fragment stay with the path: "/a?b=1#c" is kept whole. The bare origin leaves
        // an empty text, hence the "/" below.
        const QString path = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
        Q_EMIT openWeb(path.isEmpty() ? u"/"_s : path, u"Velmora"_s);
    } else {
        Q_EMIT openExternally(url);
    }
}

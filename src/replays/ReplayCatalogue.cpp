// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayCatalogue.h"

#include "Endpoints.h"
#include "PercentEncode.h"
#include "ReplayModel.h"
#include "ReplaysLog.h"
#include "ResumeStore.h"
#include "Site.h"

#include <QJsonObject>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
// Lists the replays for one programme and month, and offers both filters as rows of chips.
// Choosing a chip stores the filter, marks it and starts a load; path() turns the stored filters
// into the request. A good answer replaces the catalogue, the items and the filters together, so
// the service has the last word on what is selected, while a failed one only raises the failed
// flag. Row texts are not stored: data() works them out from the item's J object when asked.
constexpr double resumeAbove = 5;

// Gives programmes and months one shape, so that chipRows() can serve both: the field named by
// `key`, "key" for one and "ym" for the other, always comes out as "key". The chip whose value
// equals `current` is marked.
QList<J> chips(const QList<J> &list, const QString &key, const QString &current,
               const std::function<QString(const J &)> &label)
{
    QList<J> out;
    for (const J &each : list) {
        const QString value = each[key].s();
        out.append(J(QJsonObject{{u"key"_s, value}, {u"label"_s, label(each)}, {u"current"_s, value == current}}));
    }
    return out;
}

Rows *chipRows(QObject *parent)
{
    return new Rows({{"key", [](const J &c) -> QVariant { return c[u"key"].s(); }},
                     {"label", [](const J &c) -> QVariant { return c[u"label"].s(); }},
                     {"current", [](const J &c) -> QVariant { return c[u"current"].b(); }}},
                    parent);
}
} // namespace

ReplayCatalogue::ReplayCatalogue(QObject *parent)
    : QAbstractListModel(parent), m_programmes(chipRows(this)), m_months(chipRows(this))
{
}

int ReplayCatalogue::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ReplayCatalogue::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const J &item = m_items.at(index.row());
    switch (role) {
    case VidRole:
        return item[u"vid"].s();
    case LabelRole:
        return item[u"label"].s();
    case DetailRole:
        return detail(item);
    case StatusRole:
        return status(item).first;
    case ToneRole:
        return status(item).second;
    case PlayableRole:
        return canPlay(item);
    case ResumableRole:
        // The position is looked up at each call, and the limit itself does not count: 5 is not
        // resumable, 5.1 is.
        return ResumeStore::position(item[u"vid"].s()) > resumeAbove;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReplayCatalogue::roleNames() const
{
    return {{VidRole, "vid"},   {LabelRole, "label"},       {DetailRole, "detail"},      {StatusRole, "status"},
            {ToneRole, "tone"}, {PlayableRole, "playable"}, {ResumableRole, "resumable"}};
}

void ReplayCatalogue::showChips()
{
    m_programmes->replace(chips(m_cat[u"programs"].arr(), u"key"_s, m_prog,
                                [](const J &p) -> QString { return p[u"emoji"].s() + u' ' + p[u"title"].s(); }));
    const QList<J> months = m_cat[u"months"].arr();
    // A single month leaves nothing to choose, so its row of chips stays empty.
    m_months->replace(months.size() < 2 ? QList<J>()
                                        : chips(months, u"ym"_s, m_month, [](const J &m) { return m[u"label"].s(); }));
}

QString ReplayCatalogue::allowance() const
{
    const J quota = m_cat[u"quota"];
    if (quota.absent())
        return {};
    return u"🎟️ Replays gratuits restants aujourd'hui : " + QString::number(quota[u"remaining"].i()) + u" sur "
        + QString::number(quota[u"limit"].i());
}

QString ReplayCatalogue::path() const
{
    QStringList parts;
    if (!m_prog.isEmpty())
        parts.append(u"p=" + percentEncode(m_prog));
    if (!m_month.isEmpty())
        parts.append(u"mois=" + percentEncode(m_month));
    // With m_prog "x" and m_month "y" this appends "p=x&mois=y"; with no filter it appends nothing
    // and the service picks.
    return Endpoints::replays + parts.join(u'&');
}

QCoro::Task<> ReplayCatalogue::fetch()
{
    setFailed(false);
    const Tasks::Token token = m_tasks.token();
    // A count rather than a flag, because a choice can start a second load before the first is
    // answered: 1, 2, then 1 while one still runs.
    ++m_running;
    Q_EMIT waitingChanged();
    const Answer answer = co_await Site::api(path(), std::nullopt, {}, ReplayModel::referer(), token);
    if (!token.live())
        co_return;
    --m_running;
    Q_EMIT waitingChanged();
    // The items and the chosen filters are kept, so a retry asks for the same thing.
    if (!answer.ok()) {
        logFailure(u"catalogue"_s, answer);
        setFailed(true);
        co_return;
    }
    beginResetModel();
    m_cat = answer.json;
    m_items = m_cat[u"items"].arr();
    // The answer's own filters replace the requested ones; this fills in the month that
    // chooseProgramme() cleared. showChips() must follow, as it marks the current chips from these
    // two.
    m_prog = m_cat[u"program"][u"key"].s();
    m_month = m_cat[u"month"][u"ym"].s();
    endResetModel();
    showChips();
    Q_EMIT loaded();
}

void ReplayCatalogue::chooseProgramme(const QString &key)
{
    m_prog = key;
    // The month belonged to the former programme, so it is not sent with the new one.
    m_month.clear();
    showChips(); // the member's choice shows at once, and stays if the load fails, as Réessayer sends it
    load();
}

void ReplayCatalogue::chooseMonth(const QString &ym)
{
    m_month = ym;
    showChips();
    load();
}

bool ReplayCatalogue::canPlay(const J &item)
{
    return item[u"ready"].b() && !item[u"dead"].b();
}

QVariantMap ReplayCatalogue::playable(int row) const
{
    if (row < 0 || row >= m_items.size() || !canPlay(m_items.at(row)))
        return {};
    const J &item = m_items.at(row);
    return {{u"vid"_s, item[u"vid"].s()}, {u"label"_s, item[u"label"].s()}, {u"recording"_s, false}};
}

QString ReplayCatalogue::dur(qint64 seconds)
{
    if (seconds == 0)
        return {};
    // Minutes are rounded to the nearest: 90 s gives "2 min". From one hour on they are padded to
    // two digits: 3900 s gives "1 h 05".
    const auto m = qint64(std::round(double(seconds % 3600) / 60));
    if (seconds < 3600)
        return QString::number(m) + u" min";
    return QString::number(seconds / 3600) + u" h " + QString::number(m).rightJustified(2, u'0');
}

QString ReplayCatalogue::detail(const J &item)
{
    QStringList parts{item[u"kind"].s(), item[u"date"].s(), dur(item[u"duration"].i())};
    // Empty parts go before joining, otherwise a missing date or a zero duration would leave a
    // stray separator.
    parts.removeAll(QString());
    return parts.join(u" · ");
}

std::pair<QString, ReplayCatalogue::Tone> ReplayCatalogue::status(const J &item)
{
    // The order matters: a dead item shows its reason whether or not it is ready, and the
    // free-access delay is told only for one that can be played.
    if (item[u"dead"].b())
        return {item[u"dead_reason"].s(), Alert};
    if (!item[u"ready"].b())
        return {u"En préparation"_s, Notice};
    const qint64 publicIn = item[u"public_in"].i();
    // Whole minutes, rounded down but at least one: 150 s reads 2 min, and 40 s reads 1 min
    // instead of 0. Zero or less means no delay to announce.
    if (publicIn >= 1)
        return {u"Gratuit dans " + QString::number(std::max<qint64>(1, publicIn / 60)) + u" min, tout de suite en VIP",
                Notice};
    return {{}, Plain};
}

void ReplayCatalogue::setFailed(bool failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    Q_EMIT failedChanged();
}

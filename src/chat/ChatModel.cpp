// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatModel.h"

#include "ChatAlerts.h"
#include "ChatSettings.h"

#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <coroutine>

using namespace Qt::StringLiterals;

namespace {
// Runs one chat channel for the interface: messages, game, poll, status, online count and unseen
// mentions. setRoom() and go() stop the connection, empty the messages, game and poll, and start
// again. State then comes by two paths, fetches through poll() and applyFetch(), and pushed frames
// through event(); both hand messages to add(). Setters compare before they signal, so repeated
// answers cause no updates. Settings and the member's name feed the highlighter and must be
// followed by rejudge(). The static helpers measure and cut text in grapheme clusters, the unit of
// the length limit.
constexpr qsizetype emojiMaxClusters = 11;

const QStringList defaultEmojis{u"😀"_s, u"😂"_s, u"😍"_s, u"🔥"_s, u"👏"_s, u"😮"_s, u"😢"_s, u"❤️"_s, u"👍"_s, u"👎"_s};

// The end of each of the first `count` grapheme clusters; -1 when the text has fewer.
qsizetype clusterEnd(const QString &text, qsizetype count)
{
    // Positions are UTF-16 units: in "a👍b", two clusters end at 3. A count of 0 gives 0, and a
    // text of exactly `count` clusters gives its size, not -1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        end = finder.toNextBoundary();
        if (end < 0)
            return -1;
    }
    return end;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}
} // namespace

ChatModel::ChatModel(QObject *parent)
    : QObject(parent),
      m_connection([this](Tasks::Token token) { return poll(token); }),
      m_actions(m_connection, [this](Tasks::Token token) { return poll(token); }),
      m_choices(new Rows({{"key", [](const J &c) -> QVariant { return c[u"key"].s(); }},
                          {"label", [](const J &c) -> QVariant { return c[u"label"].s(); }}},
                         this)),
      m_emojis(defaultEmojis)
{
    connect(&m_connection, &ChatConnection::booted, this, &ChatModel::applyBoot);
    connect(&m_connection, &ChatConnection::received, this, &ChatModel::event);
    connect(&m_actions, &ChatActions::statusSaid, this, &ChatModel::setStatus);
    connect(&m_actions, &ChatActions::sendingChanged, this, &ChatModel::sendingChanged);
    connect(&m_actions, &ChatActions::sendDone, this, &ChatModel::sendDone);
    connect(&m_actions, &ChatActions::quizAnswered, this, &ChatModel::quizAnswered);
    connect(&m_actions, &ChatActions::voted, this, &ChatModel::voted);
    m_msgs.setHighlighter(&m_highlighter);
    connect(&m_msgs, &ChatMessages::called, this, &ChatModel::called);
    connect(ChatSettings::instance(), &ChatSettings::changed, this, &ChatModel::applySettings);
    applySettings();
}

ChatModel::~ChatModel()
{
    // Polls use this object's members, so the connection stops before they are destroyed.
    stop();
}

void ChatModel::setRoom(const QString &room)
{
    const QString r = room.isEmpty() ? u"pub"_s : room;
    // The room already running keeps its messages; one that was stopped is entered again.
    if (r == m_room && m_connection.running())
        return;
    m_room = r;
    go(r);
}

void ChatModel::go(const QString &channel)
{
    stop();
    m_connection.setChannel(channel);
    // Has to come before start(): clear() puts since() back to 0, and an old value would be sent
    // as the new channel's since_id.
    m_msgs.clear();
    if (m_watching)
        seeMentions();
    setGame({});
    setPoll({});
    Q_EMIT channelChanged();
    m_connection.start();
}

void ChatModel::stop()
{
    m_connection.stop();
}

void ChatModel::applyBoot(const J &answer)
{
    if (!answer[u"me"].absent()) {
        m_me = answer[u"me"];
        // Rows may have come before the name was known, so they are judged again for mentions and
        // own messages.
        m_highlighter.setMe(pseudo());
        m_msgs.rejudge();
    }
    if (answer[u"maxlen"].i() > 0)
        m_maxLen = answer[u"maxlen"].i();
    QStringList mine;
    for (const J &e : answer[u"emojis"][u"mine"].arr()) {
        const QString text = e.s();
        // Asks for the end of a 12th cluster: -1 means the text has at most 11.
        if (!text.isEmpty() && clusterEnd(text, emojiMaxClusters + 1) < 0)
            mine.append(text);
    }
    if (!mine.isEmpty())
        m_emojis = mine;
    Q_EMIT bootChanged();
}

QCoro::Task<> ChatModel::poll(Tasks::Token token)
{
    const QJsonObject keys{{u"action"_s, u"fetch"_s}, {u"since_id"_s, m_msgs.since()}};
    // A vote during the request raises m_votes; the answer may then predate it, and its poll is
    // left out.
    const qint64 votes = m_votes;
    const Answer answer = co_await m_connection.request(keys, token);
    // Everything may have moved on during the wait: a dead token's answer must not touch the
    // state.
    if (!token.live())
        co_return;
    if (answer.ok()) {
        applyFetch(answer.json, votes == m_votes);
    } else if (answer.error) {
        const QString code = answer.error->code;
        // Other error codes clear the status.
        setStatus(code == u"vip_only"           ? u"Salon réservé aux VIP."_s
                      : code == u"vipplus_only" ? u"Salon réservé aux VIP+."_s
                                                : QString());
    }
}

void ChatModel::applyFetch(const J &answer, bool withPoll)
{
    // Added before the deletions, so a message both sent and deleted in one answer does not stay.
    add(answer[u"messages"].arr());
    QSet<qint64> deleted;
    for (const J &id : answer[u"deleted_ids"].arr())
        deleted.insert(id.i());
    if (!deleted.isEmpty())
        m_msgs.remove(deleted);
    if (!answer[u"online"].absent())
        setOnline(answer[u"online"]);
    const QJsonValue updates = answer[u"react_updates"].value();
    if (updates.isObject())
        m_msgs.updateReactions(updates.toObject());
    const qint64 started = answer[u"game"][u"started"].i();
    if (started != m_gameStarted) {
        // What the service said of an answer goes with the game it was given in (one given before
        // any game was known goes with the first).
        if (m_gameStarted != 0) {
            // Only a status that still shows the verdict is cleared; a later text stays.
            if (!m_verdict.isEmpty() && m_status == m_verdict)
                setStatus({});
            m_verdict.clear();
        }
        m_gameStarted = started;
        setAnswered(false);
    }
    setGame(answer[u"game"]);
    if (withPoll)
        setPoll(answer[u"cpoll"]);
}

void ChatModel::add(const QList<J> &objects)
{
    // Game and poll records come only with fetches.
    if (m_msgs.add(objects) && m_gameStarted >= 0)
        m_connection.followUp();
}

void ChatModel::event(const J &frame)
{
    const QString ev = frame[u"ev"].s();
    if (ev == u"msg") {
        // A frame without a message object carries nothing to show.
        if (frame[u"msg"].value().isObject())
            add({frame[u"msg"]});
    } else if (ev == u"del") {
        m_msgs.remove({frame[u"id"].i()});
    } else if (ev == u"n") {
        // The channel's name serves as a key of the frame, so only the three rooms are looked up,
        // not a name that could meet another field.
        const QString current = channel();
        const J count = frame[current];
        if ((current == u"pub" || current == u"vip" || current == u"vipplus") && !count.absent())
            setOnline(count);
    }
}

qint64 ChatModel::length(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 clusters = 0;
    while (finder.toNextBoundary() >= 0)
        ++clusters;
    return clusters;
}

QString ChatModel::fitted(const QString &before, const QString &after, qint64 maxLen)
{
    // Example with a limit of 5: "abcd" becoming "abXYZcd" has head "ab", tail "cd" and "XYZ" new;
    // one cluster is left, so "abXcd" results.
    if (length(after) <= maxLen)
        return after;
    // What came in lies between what stayed at the start and at the end, never inside a pair of
    // surrogates.
    qsizetype start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start])
        ++start;
    // A shared high surrogate with different low ones would split a character; the prefix gives it
    // back.
    while (start > 0 && after[start - 1].isHighSurrogate())
        --start;
    qsizetype end = 0;
    // Bounded by what the prefix left, so that head and tail never overlap: "aa" becoming "aaa"
    // has a head of 2 and no tail.
    while (end < before.size() - start && end < after.size() - start
           && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    while (end > 0 && after[after.size() - end].isLowSurrogate())
        --end;
    const QString head = after.left(start);
    const QString came = after.sliced(start, after.size() - start - end);
    const QString tail = after.right(end);
    // Pieces can merge or split clusters where they join, so the first guess is measured again and
    // lowered until the whole fits.
    for (qint64 taken = std::clamp<qint64>(maxLen - length(head + tail), 0, length(came)); taken >= 0; --taken) {
        const qsizetype cut = clusterEnd(came, taken);
        const QString out = head + (cut < 0 ? came : came.left(cut)) + tail;
        if (length(out) <= maxLen)
            return out;
    }
    // Too long without anything new (the limit went down): its start.
    const qsizetype cut = maxLen > 0 ? clusterEnd(after, maxLen) : 0;
    // `after` has more clusters than the limit here, so the cut is never -1; a limit of 0 or less
    // gives an empty text.
    return after.left(cut);
}

QString ChatModel::sendable(const QString &text, qint64 maxLen)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Only spaces and tabs go, line breaks stay; trimmed first, leading blanks do not use up the
    // limit.
    while (from < to && isSpaceOrTab(text[from]))
        ++from;
    while (to > from && isSpaceOrTab(text[to - 1]))
        --to;
    const QString trimmed = text.sliced(from, to - from);
    const qsizetype end = maxLen > 0 ? clusterEnd(trimmed, maxLen) : 0;
    return end < 0 ? trimmed : trimmed.left(end);
}

QString ChatModel::gameTitle() const
{
    if (m_game.absent())
        return {};
    if (m_game[u"type"].s() == u"quiz")
        return u"🎮 "_s + ChatMessages::shown(m_game[u"question"].s());
    const QString prompt = m_game[u"prompt"].s();
    return prompt.isEmpty() ? u"🤫 Un mot secret est en jeu : trouve-le dans tes messages !"_s
                            : ChatMessages::shown(prompt);
}

QList<J> ChatModel::quizChoices(const J &game)
{
    if (game[u"type"].s() != u"quiz" || !game[u"mcq"].b())
        return {};
    const QJsonObject choices = game[u"choices"].value().toObject();
    QStringList keys = choices.keys();
    ChatMessages::sortByCodePoints(keys);
    keys.resize(std::min(keys.size(), ChatMessages::shownItemsMax));
    QList<J> out;
    for (const QString &key : keys)
        out.append(
            J(QJsonObject{{u"key"_s, key}, {u"label"_s, ChatMessages::shown(key + u". " + J(choices[key]).s())}}));
    return out;
}

QStringList ChatModel::pollOptions() const
{
    const qint64 mine = m_poll[u"mine"].absent() ? -1 : m_poll[u"mine"].i();
    // Percentages stay off the labels until the member has voted or the poll is closed.
    const bool results = mine >= 0 || pollClosed();
    // 1 vote of 3 gives 100 / 3, so 33: the division drops the rest, and the figures may not add
    // up to 100. A total below 1 gives 0.
    const qint64 total = m_poll[u"total"].i();
    const QList<J> counts = m_poll[u"counts"].arr();
    const QList<J> opts = m_poll[u"opts"].arr();
    QStringList out;
    // The vote names an option by its index: those past the last shown are left out, never renumbered.
    for (qsizetype i = 0; i < std::min(opts.size(), ChatMessages::shownItemsMax); ++i) {
        // In 128 bits: a count times 100 may not fit in 64.
        const qint64 percent = total < 1 || i >= counts.size()
            ? 0
            : qint64(std::clamp<__int128>(__int128(counts[i].i()) * 100 / total, INT64_MIN, INT64_MAX));
        QString label = (i == mine ? u"✔ "_s : QString()) + ChatMessages::shown(opts[i].s());
        if (results)
            label += u"  "_s + QString::number(percent) + u" %"_s;
        out.append(label);
    }
    return out;
}

void ChatModel::setStatus(const QString &text)
{
    // The service's `info` and refusal texts among others.
    const QString status = ChatMessages::shown(text);
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void ChatModel::setOnline(const J &count)
{
    const QString online = u"👥 "_s + QString::number(count.i());
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT onlineChanged();
}

void ChatModel::setGame(const J &game)
{
    if (game.value() == m_game.value())
        return;
    m_game = game;
    // Replaced before the signal, so that its listeners find the new choices.
    m_choices->replace(quizChoices(game));
    Q_EMIT gameChanged();
}

void ChatModel::setPoll(const J &poll)
{
    if (poll.value() == m_poll.value())
        return;
    m_poll = poll;
    Q_EMIT pollChanged();
}

void ChatModel::setAnswered(bool answered)
{
    if (answered == m_answered)
        return;
    m_answered = answered;
    Q_EMIT gameChanged();
}

void ChatModel::quizAnswered(const QString &verdict)
{
    setAnswered(true);
    setStatus(verdict);
    // Taken from m_status, which may be the cut text: applyFetch() compares the two to know if the
    // verdict still shows.
    m_verdict = m_status;
}

void ChatModel::voted(const J &poll)
{
    // Makes poll() drop the poll of a fetch already under way.
    ++m_votes;
    setPoll(poll);
}

void ChatModel::applySettings()
{
    const ChatSettings *settings = ChatSettings::instance();
    m_highlighter.setWatched(settings->watched());
    m_highlighter.setIgnored(settings->ignored());
    m_msgs.rejudge();
}

void ChatModel::setWatching(bool watching)
{
    if (watching == m_watching)
        return;
    m_watching = watching;
    if (watching)
        seeMentions();
    Q_EMIT watchingChanged();
}

void ChatModel::seeMentions()
{
    if (m_mentions.remove(channel()) > 0)
        Q_EMIT mentionsChanged();
}

void ChatModel::called(const J &msg, const ChatHighlighter::Verdict &verdict)
{
    const bool mention = verdict.mark == ChatHighlighter::Mark::Mention;
    if (mention && !m_watching) {
        // A channel not in the map reads as 0, so its first mention makes 1.
        m_mentions.insert(channel(), m_mentions.value(channel()).toLongLong() + 1);
        Q_EMIT mentionsChanged();
    }
    ChatAlerts *alerts = ChatAlerts::instance();
    // judge() sets notify for every mention, but for a watched word only if the member chose it.
    if (!verdict.notify || !alerts)
        return;
    // One short line of each: a desktop notification is a glance.
    constexpr qsizetype lineMax = 200;
    const QString who = msg[u"pseudo"].s().left(lineMax);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the name stays as it
    // is.
    const QString title = mention ? u"💬 %1 te mentionne"_s.arg(who) : u"💬 %1 parle de « %2 »"_s.arg(who, verdict.word);
    alerts->call(msg[u"id"].i(), title, msg[u"message"].s().section(u'\n', 0, 0).trimmed().left(lineMax));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatMessages.h"

#include "SafeMarkdown.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

// Keeps a channel's messages as list rows, and beside them the hidden messages and the reaction
// records. add() takes what a fetch or a frame brought, skips known ids, has the highlighter judge
// the rest, then appends, trims and reports the calls. Row changes go through changing(), so that
// lastIdChanged follows a finished change. After the highlighter's settings change, rejudge() has
// to run, since marks are stored with the rows. The static helpers turn the service's fields into
// what data() and other callers show.
ChatMessages::ChatMessages(QObject *parent) : QAbstractListModel(parent)
{
}

int ChatMessages::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children.
    return parent.isValid() ? 0 : int(m_msgs.size());
}

QVariant ChatMessages::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Msg &m = m_msgs[index.row()];
    switch (role) {
    case IdRole:
        return m.id;
    case SystemRole:
        return isSystem(m.j);
    // Only announcements are Markdown: an ordinary row is spared reading its text as such.
    case AnnouncementRole:
        return isSystem(m.j) ? SafeMarkdown::html(shown(m.j[u"message"].s())) : QString();
    case ReadAloudRole:
        return isSystem(m.j) ? SafeMarkdown::plain(shown(m.j[u"message"].s())) : QString();
    case PseudoRole:
        return shown(m.j[u"pseudo"].s());
    case AvatarRole:
        return m.j[u"avatar"].s();
    case TextRole:
    case Qt::DisplayRole:
        return shown(m.j[u"message"].s());
    case TimeRole:
        return shown(m.j[u"time"].s());
    case AuthorRole:
        return author(m.j);
    case QuoteRole:
        // An answer to someone ignored shows without what it answers.
        return m_highlighter && m_highlighter->ignores(m.j[u"reply_pseudo"].s()) ? QString() : shown(quote(m.j));
    case DrawCodeRole:
        // Searched in the whole message, so a code past the cut of shown() is still found.
        return drawCode(m.j[u"message"].s());
    case ReactionsRole:
        return chips(m_reacts.value(m.id));
    case MarkRole:
        return m.mark == ChatHighlighter::Mark::Mention ? u"mention"_s
            : m.mark == ChatHighlighter::Mark::Word     ? u"word"_s
                                                        : QString();
    }
    return {};
}

QHash<int, QByteArray> ChatMessages::roleNames() const
{
    return {{IdRole, "msgId"},
            {SystemRole, "system"},
            {AnnouncementRole, "announcement"},
            {ReadAloudRole, "readAloud"},
            {PseudoRole, "pseudo"},
            {AvatarRole, "avatar"},
            {TextRole, "text"},
            {TimeRole, "time"},
            {AuthorRole, "author"},
            {QuoteRole, "quote"},
            {DrawCodeRole, "drawCode"},
            {ReactionsRole, "reactions"},
            {MarkRole, "mark"}};
}

bool ChatMessages::contains(qint64 id) const
{
    // Rows only: an id set aside in m_hidden is not found here.
    return std::any_of(m_msgs.cbegin(), m_msgs.cend(), [id](const Msg &m) { return m.id == id; });
}

QSet<qint64> ChatMessages::ids() const
{
    QSet<qint64> out;
    out.reserve(m_msgs.size());
    for (const Msg &m : m_msgs)
        out.insert(m.id);
    return out;
}

bool ChatMessages::add(const QList<J> &objects)
{
    // The new objects, the first of each id, with a set of the ids present: a long list stays linear.
    QSet<qint64> present = ids();
    // Hidden messages count as known, or an answer repeating one would set it aside again.
    for (const Msg &m : m_hidden)
        present.insert(m.id);
    // The channel's first messages were there before: only later ones call the member.
    const bool live = std::exchange(m_entered, true);
    QList<qsizetype> fresh;
    bool announced = false;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const qint64 id = objects[i][u"id"].i();
        // Raised for every object, including those the cap skips below, so the next fetch does not
        // ask for them again.
        m_since = std::max(m_since, id);
        if (present.contains(id))
            continue;
        present.insert(id);
        fresh.append(i);
        if (isSystem(objects[i]) && m_since > 0)
            announced = true;
    }
    // Only what the cap can keep is applied: the newest, and while the member reads above, the
    // first that may come just after what is read.
    const bool held = m_readFrom != 0;
    // With 200 new messages and nothing held, newest is 50 and the first 50 are skipped. Held,
    // with 3200, it is 200: indexes 0 to 149 and 200 to 3199 are applied.
    const qsizetype newest = fresh.size() - (held ? heldMax : keep);
    QList<Msg> added;
    QList<std::pair<J, ChatHighlighter::Verdict>> calls;
    bool reacted = false;
    for (qsizetype k = 0; k < fresh.size(); ++k) {
        if (k < newest && !(held && k < keep))
            continue;
        const J &object = objects[fresh[k]];
        const qint64 id = object[u"id"].i();
        // Taken before the verdict, so that a hidden message's reactions are recorded too.
        if (!object[u"reactions"].absent()) {
            m_reacts.insert(id, object[u"reactions"]);
            reacted = true;
        }
        const ChatHighlighter::Verdict verdict = judge(object);
        if (verdict.mark == ChatHighlighter::Mark::Hidden) {
            hide({id, object, verdict.mark});
            continue;
        }
        added.append({id, object, verdict.mark});
        if (live && verdict.mark != ChatHighlighter::Mark::None)
            calls.append({object, verdict});
    }
    append(added);
    trim();
    if (reacted)
        pruneReactions();
    // Told last, once the rows are trimmed and consistent; a message the trim dropped calls
    // nobody.
    for (const auto &[object, verdict] : calls) {
        if (contains(object[u"id"].i()))
            Q_EMIT called(object, verdict);
    }
    return announced;
}

ChatHighlighter::Verdict ChatMessages::judge(const J &msg) const
{
    return m_highlighter ? m_highlighter->judge(msg) : ChatHighlighter::Verdict{};
}

void ChatMessages::hide(const Msg &msg)
{
    m_hidden.append(msg);
    if (m_hidden.size() > keep)
        m_hidden.removeFirst();
}

QList<qint64> ChatMessages::find(const QString &query) const
{
    // Unlike holds(), this matches inside words: "mat" finds "matin". A blank query finds nothing.
    const QString folded = ChatHighlighter::fold(query.trimmed());
    QList<qint64> out;
    if (folded.isEmpty())
        return out;
    for (qsizetype row = 0; row < m_msgs.size(); ++row) {
        const J &j = m_msgs[row].j;
        if (ChatHighlighter::fold(shown(j[u"pseudo"].s())).contains(folded)
            || ChatHighlighter::fold(shown(j[u"message"].s())).contains(folded))
            out.append(m_msgs[row].id);
    }
    return out;
}

QStringList ChatMessages::said(const QString &pseudo) const
{
    QStringList out;
    for (const Msg &m : m_msgs) {
        // Compared as displayed, so `pseudo` has to be the text of PseudoRole, case included.
        if (!isSystem(m.j) && shown(m.j[u"pseudo"].s()) == pseudo)
            out.append(shown(m.j[u"time"].s()) + u" : "_s + shown(m.j[u"message"].s()));
    }
    return out;
}

int ChatMessages::rowOf(qint64 id) const
{
    const auto it = std::find_if(m_msgs.cbegin(), m_msgs.cend(), [id](const Msg &m) { return m.id == id; });
    return it == m_msgs.cend() ? -1 : int(it - m_msgs.cbegin());
}

void ChatMessages::rejudge()
{
    // Taken out first, so that hiding more messages below cannot push these past the cap of
    // hide().
    QList<Msg> back;
    for (qsizetype i = 0; i < m_hidden.size();) {
        if (judge(m_hidden[i].j).mark == ChatHighlighter::Mark::Hidden)
            ++i;
        else
            back.append(m_hidden.takeAt(i));
    }
    QSet<qint64> hidden;
    QList<Msg> aside;
    for (Msg &m : m_msgs) {
        m.mark = judge(m.j).mark;
        if (m.mark == ChatHighlighter::Mark::Hidden) {
            hidden.insert(m.id);
            aside.append(m);
        }
    }
    // remove() also purges m_hidden of these ids, so hide() has to come after it or the messages
    // would be lost.
    remove(hidden);
    for (const Msg &m : aside)
        hide(m);
    // Quotes change with the ignored names, so QuoteRole is told as well as the marks.
    if (!m_msgs.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_msgs.size() - 1)), {MarkRole, QuoteRole});
    restore(back);
}

void ChatMessages::restore(const QList<Msg> &msgs)
{
    if (msgs.isEmpty())
        return;
    changing([&] {
        for (Msg m : msgs) {
            m.mark = judge(m.j).mark;
            // With ids 10, 20, 30, message 25 goes to row 2. The scan from the end stops at the
            // first id that is not greater.
            qsizetype row = m_msgs.size();
            while (row > 0 && m_msgs[row - 1].id > m.id)
                --row;
            beginInsertRows({}, int(row), int(row));
            m_msgs.insert(row, m);
            endInsertRows();
        }
    });
    // In a full list, the oldest restored rows can go again here.
    trim();
}

void ChatMessages::updateReactions(const QJsonObject &updates)
{
    // Anchored as a whole: "$" alone would take a key ending with a line break.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(u"[+-]?[0-9]+"_s));
    QSet<qint64> changed;
    for (auto it = updates.begin(); it != updates.end(); ++it) {
        if (!decimal.match(it.key()).hasMatch())
            continue;
        const qint64 id = J(QJsonValue(it.key())).i();
        m_reacts.insert(id, J(it.value()));
        changed.insert(id);
    }
    reactionsChanged(changed);
    pruneReactions();
}

void ChatMessages::pruneReactions()
{
    if (m_reacts.size() <= keptReactions)
        return;
    QList<qint64> recorded = m_reacts.keys();
    // Puts the 1000th highest id at index 999 without a full sort; the size check above makes that
    // index exist.
    std::nth_element(recorded.begin(), recorded.begin() + keptReactions - 1, recorded.end(), std::greater<>());
    const qint64 lowestKept = recorded[keptReactions - 1];
    const QSet<qint64> listed = ids();
    for (auto it = m_reacts.begin(); it != m_reacts.end();) {
        // A record goes only when it is both below that id and without a row, so more than 1000
        // can stay.
        if (it.key() < lowestKept && !listed.contains(it.key()))
            it = m_reacts.erase(it);
        else
            ++it;
    }
}

template<typename Change>
void ChatMessages::changing(Change change)
{
    // lastId() is 0 for no rows and for a row of id 0 alike, hence the separate test of emptiness.
    const qint64 last = lastId();
    const bool empty = m_msgs.isEmpty();
    change();
    if (last != lastId() || empty != m_msgs.isEmpty())
        Q_EMIT lastIdChanged();
}

void ChatMessages::append(const QList<Msg> &msgs)
{
    // beginInsertRows() needs a last row no lower than the first, which an empty list could not
    // give.
    if (msgs.isEmpty())
        return;
    changing([&] {
        beginInsertRows({}, int(m_msgs.size()), int(m_msgs.size() + msgs.size() - 1));
        m_msgs.append(msgs);
        endInsertRows();
    });
}

void ChatMessages::trim()
{
    // Above the row read (every row while none is), the oldest go down to the cap.
    const qsizetype read = readRow();
    // 160 rows with none read: 10 go. With row 5 read, only the 5 above it can go.
    const qsizetype above = std::clamp<qsizetype>(m_msgs.size() - keep, 0, read);
    removeRows(0, above);
    // From the row read on, past the bound, the oldest after its first `keep` go.
    const qsizetype from = read - above;
    const qsizetype held = m_msgs.size() - from;
    // With row 0 read out of 3100, rows 150 to 249 go, leaving the first 150 and the newest 2850.
    if (held > heldMax)
        removeRows(from + keep, held - heldMax);
}

qsizetype ChatMessages::readRow() const
{
    if (m_readFrom == 0)
        return m_msgs.size();
    const auto it = std::find_if(m_msgs.cbegin(), m_msgs.cend(), [this](const Msg &m) { return m.id == m_readFrom; });
    return it - m_msgs.cbegin();
}

void ChatMessages::removeRows(qsizetype first, qsizetype count)
{
    if (count <= 0)
        return;
    changing([&] {
        beginRemoveRows({}, int(first), int(first + count - 1));
        m_msgs.remove(first, count);
        endRemoveRows();
    });
}

// Trims nothing itself: rows held until then go at the next add() or restore() of messages.
void ChatMessages::setReadFrom(qint64 id)
{
    if (id == m_readFrom)
        return;
    m_readFrom = id;
    Q_EMIT readFromChanged();
}

void ChatMessages::remove(const QSet<qint64> &ids)
{
    // Moved while the doomed rows are still in place, since survivorNear() walks from their
    // position.
    if (m_readFrom != 0 && ids.contains(m_readFrom))
        setReadFrom(survivorNear(readRow(), ids));
    // One changing() around the loop tells a new last id once, however many rows go.
    changing([&] {
        // From the end, so that the rows still to look at keep their numbers.
        for (qsizetype row = m_msgs.size() - 1; row >= 0; --row) {
            if (!ids.contains(m_msgs[row].id))
                continue;
            beginRemoveRows({}, int(row), int(row));
            m_msgs.remove(row);
            endRemoveRows();
        }
    });
    m_hidden.removeIf([&ids](const Msg &m) { return ids.contains(m.id); });
}

// Rows 10, 20, 30, 40 with 20 read: removing 20 and 30 gives 40; removing 20, 30 and 40 gives 10.
qint64 ChatMessages::survivorNear(qsizetype row, const QSet<qint64> &ids) const
{
    for (qsizetype r = row + 1; r < m_msgs.size(); ++r) {
        if (!ids.contains(m_msgs[r].id))
            return m_msgs[r].id;
    }
    for (qsizetype r = std::min(row, m_msgs.size()) - 1; r >= 0; --r) {
        if (!ids.contains(m_msgs[r].id))
            return m_msgs[r].id;
    }
    return 0;
}

void ChatMessages::clear()
{
    // The next fetch then asks with since_id 0, and the next add() counts as the channel's first
    // and calls nobody.
    m_since = 0;
    m_entered = false;
    setReadFrom(0);
    // Rows removed rather than a reset: a reset destroys the rows' model objects while their
    // delegates still read them.
    removeRows(0, m_msgs.size());
    m_reacts.clear();
    m_hidden.clear();
}

void ChatMessages::reactionsChanged(const QSet<qint64> &ids)
{
    for (qsizetype row = 0; row < m_msgs.size(); ++row) {
        if (ids.contains(m_msgs[row].id))
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {ReactionsRole});
    }
}

QString ChatMessages::shown(const QString &text)
{
    if (text.size() <= shownMax)
        return text;
    // The boundary before the cut depends only on what precedes it and the code point at it: a
    // little of what follows is enough, rather than the boundaries of the whole text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.left(shownMax + 2));
    finder.setPosition(shownMax);
    // Inside a cluster, the cut steps back to its start; -1 becomes 0, since left() with a
    // negative length returns the whole text.
    const qsizetype cut = finder.isAtBoundary() ? shownMax : std::max<qsizetype>(0, finder.toPreviousBoundary());
    return text.left(cut) + u'…';
}

QString ChatMessages::author(const J &msg)
{
    const QString role = msg[u"role"].s();
    // Judging relies on these names: neverHidden() compares with "staff" and "mod".
    if (role == u"admin" || role == u"superadmin")
        return u"staff"_s;
    for (const QString &known : {u"mod"_s, u"anim"_s, u"vip"_s, u"vipplus"_s}) {
        if (role == known)
            return known;
    }
    // Reached by an unknown or empty role too; a known role wins over a donor.
    return msg[u"donor"].s().isEmpty() ? u"member"_s : u"donor"_s;
}

bool ChatMessages::isSystem(const J &msg)
{
    return msg[u"type"].s() == u"system";
}

QString ChatMessages::quote(const J &msg)
{
    if (msg[u"reply_to"].i() < 1)
        return {};
    // Not bounded here: data() passes the result through shown().
    return u"↪ "_s + msg[u"reply_pseudo"].s() + u" : "_s + msg[u"reply_excerpt"].s();
}

QString ChatMessages::drawCode(const QString &text)
{
    static const QRegularExpression code(u"VIP-[0-9A-F]{6}"_s);
    if (!text.contains(u"Concours VIP"))
        return {};
    // Without a match, captured() is empty, as for other texts.
    return code.match(text).captured();
}

QVariantList ChatMessages::chips(const J &record)
{
    const QJsonObject object = record.value().toObject();
    QStringList emojis = object.keys();
    if (emojis.size() > shownItemsMax) {
        // Ties keep the order of keys(), so equal counts are cut the same way each time.
        std::stable_sort(emojis.begin(), emojis.end(), [&record](const QString &a, const QString &b) {
            return record[a][u"n"].i() > record[b][u"n"].i();
        });
        emojis.resize(shownItemsMax);
    }
    sortByCodePoints(emojis);
    QVariantList out;
    // The emoji stays whole as the key of the record; only its label is cut.
    for (const QString &emoji : emojis)
        out.append(QVariantMap{{u"emoji"_s, emoji}, {u"label"_s, shown(emoji)}, {u"count"_s, record[emoji][u"n"].i()}});
    return out;
}

void ChatMessages::sortByCodePoints(QStringList &texts)
{
    // U+1F600 starts with the surrogate D83D in UTF-16 and would sort before U+FF01; as UCS-4 it
    // comes after.
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
}

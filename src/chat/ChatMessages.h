// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChatHighlighter.h"
#include "J.h"

#include <QAbstractListModel>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// One chat message: its id, the whole object the service sent, and how it reads for the member.
struct Msg
{
    qint64 id = 0;
    J j;
    ChatHighlighter::Mark mark = ChatHighlighter::Mark::None;
};

// The messages of the chat's channel, in arrival order, as rows with named roles, with their
// reaction records and the highest id seen. Rows are inserted at the end and removed where they
// are, so that a view keeps its other delegates. The newest 150 are kept; while the member reads
// above them (readFrom), the row read and every row after it stay too, up to heldMax: past that,
// the rows just after the 150 from the one read go, so that what is read and the newest both stay.
class ChatMessages : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    // The id of the last row (0 when there is none): the list follows it.
    Q_PROPERTY(qint64 lastId READ lastId NOTIFY lastIdChanged)
    // The id of the first row the member reads while scrolled up, 0 while the view follows the
    // newest: what the cap spares. When that row goes (deleted), the row after it takes its place.
    Q_PROPERTY(qint64 readFrom READ readFrom WRITE setReadFrom NOTIFY readFromChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SystemRole,       // a service announcement, written in Markdown
        AnnouncementRole, // its text as rich text, without pictures or markup of its own
        ReadAloudRole,    // its text as a screen reader says it
        PseudoRole,
        AvatarRole,
        TextRole,
        TimeRole,
        AuthorRole,    // "staff", "mod", "anim", "vip", "vipplus", "donor" or "member": picks the colour
        QuoteRole,     // "↪ pseudo : excerpt" when the message answers another, else ""
        DrawCodeRole,  // the code of a VIP draw announcement, else ""
        ReactionsRole, // [{emoji, label, count}] sorted by emoji code points; label is the emoji as shown
        MarkRole       // "mention" when it names the member, "word" when it holds a watched word, else ""
    };

    explicit ChatMessages(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Msg> &list() const { return m_msgs; }
    // The reaction records by message id; a record may come before its message.
    const QHash<qint64, J> &reactions() const { return m_reacts; }
    // The highest message id seen since the channel was entered.
    qint64 since() const { return m_since; }
    qint64 lastId() const { return m_msgs.isEmpty() ? 0 : m_msgs.back().id; }
    qint64 readFrom() const { return m_readFrom; }
    void setReadFrom(qint64 id);
    bool contains(qint64 id) const;
    QSet<qint64> ids() const;
    // Adds message objects: the first of each id, at the end, then trims. True when
    // one of them is an announcement that came once `since` was above 0.
    bool add(const QList<J> &objects);
    // Removes every message, row or hidden, whose id is in the set (their reaction records stay);
    // when the row read is among them, the next one that stays is read (else the one before).
    void remove(const QSet<qint64> &ids);
    // A fetch's `react_updates`: the records of the keys that read as decimal integers.
    void updateReactions(const QJsonObject &updates);
    // Every row, every reaction record, and `since` back to 0.
    void clear();

    // The ids of the rows whose pseudo or text holds `query`, case and accents ignored, in list
    // order; and the row of an id (-1 when it is gone).
    Q_INVOKABLE QList<qint64> find(const QString &query) const;
    Q_INVOKABLE int rowOf(qint64 id) const;
    // What this pseudo said in the rows kept, oldest first: "time : text".
    Q_INVOKABLE QStringList said(const QString &pseudo) const;

    // How rows read for the member (none: every message shows, unmarked). Messages it hides are
    // kept aside, the newest `keep`, and never become rows until rejudge() finds them shown again.
    void setHighlighter(const ChatHighlighter *highlighter) { m_highlighter = highlighter; }
    // The member changed what is marked or hidden: the rows read again, the hidden ones go aside,
    // those no longer hidden come back in their place.
    void rejudge();

    // What a row shows of a text the service sent: at most `shownMax` characters, cut at a grapheme
    // boundary and ended with "…", so that no text holds the window in its layout. Five times the
    // service's own longest message: laid out in under 1 ms as words, about 10 ms mixed with emoji
    // and 60 ms as emoji alone (each goes through a fallback font); as Markdown 13 ms at worst.
    static QString shown(const QString &text);
    static constexpr qsizetype shownMax = 1000;
    // As many a poll's options, a quiz's choices or a message's reaction chips as a panel shows:
    // each is a control of its own, and the service's records are not bounded.
    static constexpr qsizetype shownItemsMax = 20;
    // The rows kept: the newest while the view follows them, and while the member reads above at
    // most heldMax from the row read on (a minute of a chat at 50 messages a second).
    static constexpr qsizetype keep = 150;
    static constexpr qsizetype heldMax = 3000;

    static QString author(const J &msg);
    static bool isSystem(const J &msg);
    static QString quote(const J &msg);
    static QString drawCode(const QString &text);
    // The reactions most given, at most `shownItemsMax`, in code points order.
    static QVariantList chips(const J &record);
    // In code points order: UTF-16 order differs for characters beyond the basic plane.
    static void sortByCodePoints(QStringList &texts);

Q_SIGNALS:
    void lastIdChanged();
    void readFromChanged();
    // A message that calls the member (a mention, a watched word) became a row after the channel's
    // first messages (the first add since clear()).
    void called(const J &msg, const ChatHighlighter::Verdict &verdict);

private:
    // Reaction records kept besides those of the listed messages: the highest ids, since a record
    // may come before its message.
    static constexpr qsizetype keptReactions = 1000;

    // Runs a change of the rows and tells when the last id moved.
    template<typename Change>
    void changing(Change change);
    // Appends these rows at the end, in one insertion.
    void append(const QList<Msg> &msgs);
    // Drops the oldest rows above the one read until at most `keep` remain, and past `heldMax`
    // the oldest of those after the `keep` rows from the one read.
    void trim();
    // The row of `readFrom`; the row count while there is none.
    qsizetype readRow() const;
    void removeRows(qsizetype first, qsizetype count);
    // The id of the first row after `row` that `ids` spares, else of the last before it; 0 for none.
    qint64 survivorNear(qsizetype row, const QSet<qint64> &ids) const;
    // The reaction records of these ids changed.
    void reactionsChanged(const QSet<qint64> &ids);
    // Drops the reaction records that can no longer matter.
    void pruneReactions();
    ChatHighlighter::Verdict judge(const J &msg) const;
    // Keeps a hidden message aside, the newest `keep` only.
    void hide(const Msg &msg);
    // The hidden messages shown again, back among the rows in the order of their ids.
    void restore(const QList<Msg> &msgs);

    QList<Msg> m_msgs;
    QHash<qint64, J> m_reacts;
    qint64 m_since = 0;
    qint64 m_readFrom = 0;
    const ChatHighlighter *m_highlighter = nullptr;
    QList<Msg> m_hidden;    // messages of the ignored, in arrival order
    bool m_entered = false; // the channel's first messages came
};

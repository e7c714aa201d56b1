// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

// How the chat reads one message for the member: whether it names them (their pseudo as a word,
// or "@pseudo"), holds one of the words they watch, or comes from someone they ignore. Names and
// words match without regard to case or accents; the member's own messages never match, and
// announcements and the moderators' messages are never hidden.
class ChatHighlighter
{
public:
    enum class Mark : quint8 { None, Mention, Word, Hidden };
    struct Watched
    {
        QString word;
        bool notify = false; // a desktop notification when it shows
    };
    struct Verdict
    {
        Mark mark = Mark::None;
        bool notify = false;
        QString word; // the watched word that matched, as the member wrote it
    };

    // A text as matching compares it: decomposed, without its marks, case-folded ("ZOÉ" -> "zoe").
    static QString fold(QStringView text);
    // `term` (folded) occurs in `text` (folded) as a whole word: no letter, digit or underscore
    // touches it on a side where the term itself starts or ends with one.
    static bool holds(QStringView text, QStringView term);

    void setMe(const QString &pseudo);
    void setWatched(const QList<Watched> &words);
    void setIgnored(const QStringList &pseudos);
    bool ignores(const QString &pseudo) const;
    bool isMe(const QString &pseudo) const;

    Verdict judge(const J &msg) const;

private:
    static bool neverHidden(const J &msg);

    QString m_me;                                 // folded
    QList<std::pair<QString, Watched>> m_watched; // folded word, as written
    QSet<QString> m_ignored;                      // folded
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatHighlighter.h"

#include "ChatMessages.h"

using namespace Qt::StringLiterals;

namespace {
// Compares folded texts so that case and accents don't count, then gives each message one verdict.
// The setters store the member's name, the watched words and the ignored names already folded;
// judge() folds the incoming side and looks for them. Its checks run in a fixed order:
// announcement, ignored author, own message, mention, watched word, and the first that applies
// decides.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
} // namespace

QString ChatHighlighter::fold(QStringView text)
{
    // Decomposition splits "É" into "E" and an accent, which the loop can then drop as a mark.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            out.append(c);
    }
    return out.toCaseFolded();
}

bool ChatHighlighter::holds(QStringView text, QStringView term)
{
    if (term.isEmpty())
        return false;
    const bool wordStart = isWordChar(term.front());
    const bool wordEnd = isWordChar(term.back());
    // In "zoes zoe" the term "zoe" fails at 0, as "s" follows, and passes at 5. Moving by one also
    // tries overlapping occurrences.
    for (qsizetype at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + 1)) {
        const qsizetype end = at + term.size();
        const bool startFree = !wordStart || at == 0 || !isWordChar(text[at - 1]);
        const bool endFree = !wordEnd || end == text.size() || !isWordChar(text[end]);
        if (startFree && endFree)
            return true;
    }
    return false;
}

void ChatHighlighter::setMe(const QString &pseudo)
{
    m_me = fold(pseudo);
}

void ChatHighlighter::setWatched(const QList<Watched> &words)
{
    m_watched.clear();
    for (const Watched &w : words) {
        const QString folded = fold(w.word);
        if (!folded.isEmpty())
            m_watched.append({folded, w});
    }
}

void ChatHighlighter::setIgnored(const QStringList &pseudos)
{
    m_ignored.clear();
    for (const QString &p : pseudos)
        m_ignored.insert(fold(p));
}

bool ChatHighlighter::ignores(const QString &pseudo) const
{
    return !m_ignored.isEmpty() && m_ignored.contains(fold(pseudo));
}

bool ChatHighlighter::isMe(const QString &pseudo) const
{
    return !m_me.isEmpty() && fold(pseudo) == m_me;
}

bool ChatHighlighter::neverHidden(const J &msg)
{
    const QString author = ChatMessages::author(msg);
    return ChatMessages::isSystem(msg) || author == u"staff" || author == u"mod";
}

ChatHighlighter::Verdict ChatHighlighter::judge(const J &msg) const
{
    if (ChatMessages::isSystem(msg))
        return {};
    const QString pseudo = msg[u"pseudo"].s();
    // Authors read as "staff" or "mod" stay visible even when ignored, and go on to the checks
    // below.
    if (ignores(pseudo) && !neverHidden(msg))
        return {Mark::Hidden, false, {}};
    if (isMe(pseudo))
        return {};
    // Only the message's own words: a quoted excerpt was counted when it came.
    const QString text = fold(ChatMessages::shown(msg[u"message"].s()));
    const bool answersMe = msg[u"reply_to"].i() >= 1 && isMe(msg[u"reply_pseudo"].s());
    if (answersMe || (!m_me.isEmpty() && holds(text, m_me)))
        return {Mark::Mention, true, {}};
    // List order decides: the first word found sets notify, even when a later one matches too.
    for (const auto &[folded, watched] : m_watched) {
        if (holds(text, folded))
            return {Mark::Word, watched.notify, watched.word};
    }
    return {};
}

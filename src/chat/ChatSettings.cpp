// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatSettings.h"

#include "ChatLog.h"
#include "Profile.h"

#include <QJSEngine>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {
const QString wordsKey = u"words/watched"_s;
const QString notifyKey = u"words/notify"_s;
const QString ignoredKey = u"ignored/pseudos"_s;
const QString sideKey = u"fullscreen/side"_s;
// The first entry is also the fallback: reload() takes it when the file holds no side or one that
// isn't listed here.
const QStringList sides{u"right"_s, u"left"_s, u"hidden"_s};

QString fileName()
{
    return Profile::file(u"chat.ini"_s);
}

// A list as the file holds it, within the bounds: entries too long or repeated are dropped.
QStringList bounded(const QVariant &value)
{
    // Entries are compared by their folded form but kept as written, so of several that fold alike
    // the first spelling stays.
    QStringList out;
    QSet<QString> seen;
    for (const QString &entry : value.toStringList()) {
        const QString kept = entry.trimmed();
        const QString folded = ChatHighlighter::fold(kept);
        // The length is measured after trimming, so spaces around an entry don't count towards its
        // 50 characters.
        if (kept.isEmpty() || kept.size() > ChatSettings::maxLength || seen.contains(folded))
            continue;
        seen.insert(folded);
        out.append(kept);
        // Only kept entries count towards the limit; blank, overlong and repeated ones take no
        // place.
        if (out.size() == ChatSettings::maxEntries)
            break;
    }
    return out;
}
} // namespace

ChatSettings::ChatSettings(QObject *parent) : QObject(parent)
{
    reload();
}

ChatSettings *ChatSettings::instance()
{
    static ChatSettings *const one = new ChatSettings; // lives as long as the program
    return one;
}

ChatSettings *ChatSettings::create(QQmlEngine *, QJSEngine *)
{
    // QML would otherwise own the object that create() hands it and delete it with the engine,
    // while C++ callers still hold the same one through instance().
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void ChatSettings::reload()
{
    const QVariantHash values = Profile::settings(fileName(), maxBytes);
    // The file holds two lists, the words and those of them that notify, joined here by exact
    // spelling. Words "a" and "b" with "b" in the second list give a silent "a" and a notifying
    // "b"; a notify entry that matches no word has no effect.
    const QStringList notify = bounded(values.value(notifyKey));
    m_words.clear();
    for (const QString &word : bounded(values.value(wordsKey)))
        m_words.append({word, notify.contains(word)});
    m_ignored = bounded(values.value(ignoredKey));
    const QString side = values.value(sideKey).toString();
    m_side = sides.contains(side) ? side : sides.front();
    Q_EMIT changed();
}

QVariantList ChatSettings::wordRows() const
{
    QVariantList out;
    for (const ChatHighlighter::Watched &w : m_words)
        out.append(QVariantMap{{u"word"_s, w.word}, {u"notify"_s, w.notify}});
    return out;
}

void ChatSettings::setFullScreenSide(const QString &side)
{
    if (side == m_side || !sides.contains(side))
        return;
    m_side = side;
    save();
}

// The limits are those bounded() applies on reading, so an entry accepted here isn't dropped at
// the next reload(). A repeat is tested before a full list: with 200 entries, adding one again
// says it is already there, not that the list is full.
QString ChatSettings::refusal(const QString &entry, qsizetype count, bool present)
{
    if (entry.isEmpty())
        return u"Rien à ajouter."_s;
    if (entry.size() > maxLength)
        return u"%1 caractères au plus."_s.arg(maxLength);
    if (present)
        return u"Déjà dans la liste."_s;
    if (count >= maxEntries)
        return u"La liste est pleine (%1 au plus)."_s.arg(maxEntries);
    return {};
}

// Both sides are folded for the comparison. At most one entry can match, since addWord() and
// bounded() both turn away a second one that folds alike.
qsizetype ChatSettings::wordIndex(const QString &word) const
{
    const QString folded = ChatHighlighter::fold(word.trimmed());
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (ChatHighlighter::fold(m_words[i].word) == folded)
            return i;
    }
    return -1;
}

QString ChatSettings::addWord(const QString &word)
{
    const QString kept = word.trimmed();
    const QString why = refusal(kept, m_words.size(), wordIndex(kept) >= 0);
    if (!why.isEmpty())
        return why;
    m_words.append({kept, false});
    save();
    return {};
}

void ChatSettings::removeWord(const QString &word)
{
    const qsizetype at = wordIndex(word);
    if (at < 0)
        return;
    m_words.remove(at);
    save();
}

void ChatSettings::setNotify(const QString &word, bool notify)
{
    const qsizetype at = wordIndex(word);
    // The index must be tested first, since -1 can't be used on the list; an unchanged flag causes
    // no write and no signal.
    if (at < 0 || m_words[at].notify == notify)
        return;
    m_words[at].notify = notify;
    save();
}

bool ChatSettings::isIgnored(const QString &pseudo) const
{
    const QString folded = ChatHighlighter::fold(pseudo.trimmed());
    return std::any_of(m_ignored.cbegin(), m_ignored.cend(),
                       [&folded](const QString &p) { return ChatHighlighter::fold(p) == folded; });
}

QString ChatSettings::ignore(const QString &pseudo)
{
    const QString kept = pseudo.trimmed();
    const QString why = refusal(kept, m_ignored.size(), isIgnored(kept));
    if (!why.isEmpty())
        return why;
    m_ignored.append(kept);
    save();
    return {};
}

void ChatSettings::unignore(const QString &pseudo)
{
    const QString folded = ChatHighlighter::fold(pseudo.trimmed());
    const qsizetype before = m_ignored.size();
    m_ignored.removeIf([&folded](const QString &p) { return ChatHighlighter::fold(p) == folded; });
    // A changed size is the sign that something was removed; an unknown pseudo leaves the file
    // alone.
    if (m_ignored.size() != before)
        save();
}

// The whole file at once: what shows is what is kept.
void ChatSettings::save()
{
    QStringList words;
    QStringList notify;
    for (const ChatHighlighter::Watched &w : m_words) {
        words.append(w.word);
        if (w.notify)
            notify.append(w.word);
    }
    QString error;
    const bool kept = Profile::changeSettings(
        fileName(), maxBytes,
        [&](QSettings &s) {
            // Clearing first leaves the file with just the four keys set below, so any other key
            // in it goes.
            s.clear();
            s.setValue(wordsKey, words);
            s.setValue(notifyKey, notify);
            s.setValue(ignoredKey, m_ignored);
            s.setValue(sideKey, m_side);
        },
        &error);
    // A failed write is only logged: the change stays in memory for this run, and listeners are
    // told of it all the same.
    if (!kept)
        qCWarning(lcChat) << "cannot keep the chat's settings in" << fileName() << ":" << error;
    Q_EMIT changed();
}

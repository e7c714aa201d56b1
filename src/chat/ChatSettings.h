// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChatHighlighter.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The member's own chat settings, kept in the profile ("chat.ini"): the words they watch (each
// with or without a desktop notification), the pseudos they ignore, and the side the chat docks
// at in full screen. Every change is written at once; the lists are bounded.
class ChatSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{word, notify}] in the order they were added.
    Q_PROPERTY(QVariantList words READ wordRows NOTIFY changed)
    Q_PROPERTY(QStringList ignored READ ignored NOTIFY changed)
    // "right", "left" or "hidden".
    Q_PROPERTY(QString fullScreenSide READ fullScreenSide WRITE setFullScreenSide NOTIFY changed)
public:
    static constexpr qsizetype maxEntries = 200;
    static constexpr qsizetype maxLength = 50;
    // Far above what two full lists make, escaped as the file writes them.
    static constexpr qint64 maxBytes = 256 * 1024;

    // The program's one, read from the profile on first use.
    static ChatSettings *instance();
    static ChatSettings *create(QQmlEngine *, QJSEngine *);

    const QList<ChatHighlighter::Watched> &watched() const { return m_words; }
    QVariantList wordRows() const;
    QStringList ignored() const { return m_ignored; }
    QString fullScreenSide() const { return m_side; }
    void setFullScreenSide(const QString &side);

    // Each returns "" when done, else why not, as the panel says it.
    Q_INVOKABLE QString addWord(const QString &word);
    Q_INVOKABLE void removeWord(const QString &word);
    Q_INVOKABLE void setNotify(const QString &word, bool notify);
    Q_INVOKABLE QString ignore(const QString &pseudo);
    Q_INVOKABLE void unignore(const QString &pseudo);
    Q_INVOKABLE bool isIgnored(const QString &pseudo) const;

    // Read again from the profile (a test's fresh folder).
    void reload();

Q_SIGNALS:
    void changed();

private:
    explicit ChatSettings(QObject *parent = nullptr);
    // The entry as kept (spaces trimmed), or why it cannot be added to a list of `count` entries
    // that already holds it when `present`.
    static QString refusal(const QString &entry, qsizetype count, bool present);
    qsizetype wordIndex(const QString &word) const;
    void save();

    QList<ChatHighlighter::Watched> m_words;
    QStringList m_ignored;
    QString m_side = QStringLiteral("right");
};

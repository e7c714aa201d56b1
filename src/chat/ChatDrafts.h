// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// What the member wrote in each channel of the panel: the text left in the field when they went to
// another tab (it is there again when they come back), and the last messages they sent there, for
// Up in an empty field. Kept for the panel's life only; bounded.
class ChatDrafts : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    static constexpr qsizetype maxChannels = 16;
    static constexpr qsizetype maxSent = 20;
    static constexpr qsizetype maxLength = 10'000; // a draft past that is cut

    using QObject::QObject;

    Q_INVOKABLE void keep(const QString &channel, const QString &text);
    Q_INVOKABLE QString draft(const QString &channel) const { return m_drafts.value(channel); }
    // A message the service took in that channel.
    Q_INVOKABLE void sent(const QString &channel, const QString &text);
    // The `back`-th last message sent in that channel (1 the last); "" past the oldest kept.
    Q_INVOKABLE QString recalled(const QString &channel, int back) const;
    Q_INVOKABLE int sentCount(const QString &channel) const { return int(m_sent.value(channel).size()); }

private:
    // The channel's place among those remembered, the oldest forgotten past the bound.
    void touch(const QString &channel);

    QHash<QString, QString> m_drafts;
    QHash<QString, QStringList> m_sent; // newest last
    QStringList m_channels;             // most recently used last
};

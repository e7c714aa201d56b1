// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatDrafts.h"

// Remembers, per channel, one unsent draft and the last sent messages. keep() with text and sent()
// both pass through touch(), which orders channels by last use and drops both records of the
// oldest when a 17th appears.
void ChatDrafts::keep(const QString &channel, const QString &text)
{
    if (text.isEmpty()) {
        m_drafts.remove(channel);
        return;
    }
    touch(channel);
    m_drafts.insert(channel, text.left(maxLength));
}

void ChatDrafts::sent(const QString &channel, const QString &text)
{
    if (text.isEmpty())
        return;
    touch(channel);
    QStringList &list = m_sent[channel];
    list.removeAll(text); // recalled once, at its latest place
    list.append(text.left(maxLength));
    if (list.size() > maxSent)
        list.removeFirst();
}

QString ChatDrafts::recalled(const QString &channel, int back) const
{
    const QStringList list = m_sent.value(channel);
    // With 3 messages, back 1 reads index 2; 0, negatives and 4 give an empty string.
    return back >= 1 && back <= list.size() ? list[list.size() - back] : QString();
}

void ChatDrafts::touch(const QString &channel)
{
    m_channels.removeOne(channel);
    m_channels.append(channel);
    if (m_channels.size() > maxChannels) {
        const QString gone = m_channels.takeFirst();
        m_drafts.remove(gone);
        m_sent.remove(gone);
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Something that arrived while the member looked elsewhere: what a desktop notification says, and
// where clicking it leads. One notification per key at a time: a later one with the same key
// replaces it. The desktop only carries the place back; the window reads it.
struct UnreadAlert
{
    QString key; // "conv:1", "ticket:3", "notif:<key>"
    QString title;
    QString body;
    int page = 0;    // the window's page to open, as the window numbers its pages
    qint64 item = 0; // the conversation or the ticket to open
    QString name;    // the conversation's other member
};

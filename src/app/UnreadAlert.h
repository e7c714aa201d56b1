// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Page.h"

#include <QString>

// Something that arrived while the member looked elsewhere: what a desktop notification says, and
// where clicking it leads. One notification per key at a time: a later one with the same key
// replaces it.
struct UnreadAlert
{
    QString key; // "conv:1", "ticket:3", "notif:<key>"
    QString title;
    QString body;
    Page::Value page = Page::Live;
    qint64 item = 0; // the conversation or the ticket to open
    QString name;    // the conversation's other member
};

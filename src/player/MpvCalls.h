// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <utility>

struct mpv_handle;
struct mpv_node;

// libmpv's client calls in the program's terms: requests that never wait for the player's core
// (their answers come back as events), and reading the nodes of those answers.
class MpvCalls
{
public:
    MpvCalls() = delete;

    static void command(mpv_handle *mpv, std::initializer_list<const char *> words);
    static void setText(mpv_handle *mpv, quint64 tag, const char *name, const char *value);
    // loadfile URL replace OPTIONS, the options as a map so that no value is split at its commas.
    static void load(mpv_handle *mpv, quint64 tag, const QByteArray &url,
                     const QList<std::pair<QByteArray, QByteArray>> &options);
    // The value under `key` of a map node; null when the node is no map or has no such key.
    static const mpv_node *entry(const mpv_node &map, const char *key);
    // A node's integer; 0 when it is missing or holds something else.
    static qint64 integer(const mpv_node *node);
};

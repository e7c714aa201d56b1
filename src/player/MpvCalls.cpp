// SPDX-License-Identifier: GPL-3.0-or-later
#include "MpvCalls.h"

#include <mpv/client.h>

// Requests go out through libmpv's asynchronous calls, which queue them and return at once, and
// the tag given comes back with the answer's event. command() passes tag 0. The readers, entry()
// and integer(), take apart the nodes such events carry.
void MpvCalls::command(mpv_handle *mpv, std::initializer_list<const char *> words)
{
    QList<const char *> args(words);
    args.append(nullptr);
    mpv_command_async(mpv, 0, args.data());
}

void MpvCalls::setText(mpv_handle *mpv, quint64 tag, const char *name, const char *value)
{
    // For a string libmpv expects the address of the pointer, not the pointer itself.
    mpv_set_property_async(mpv, tag, name, MPV_FORMAT_STRING, &value);
}

void MpvCalls::load(mpv_handle *mpv, quint64 tag, const QByteArray &url,
                    const QList<std::pair<QByteArray, QByteArray>> &options)
{
    QList<mpv_node> values;
    QList<char *> keys;
    for (const auto &[key, value] : options) {
        values.append(mpv_node{{const_cast<char *>(value.constData())}, MPV_FORMAT_STRING});
        keys.append(const_cast<char *>(key.constData()));
    }
    // The nodes own nothing: they point into `url`, `options` and the two lists above, which must
    // stay unchanged until the call returns.
    mpv_node_list map{int(values.size()), values.data(), keys.data()};
    mpv_node args[] = {
        {{const_cast<char *>("loadfile")}, MPV_FORMAT_STRING},
        {{const_cast<char *>(url.constData())}, MPV_FORMAT_STRING},
        {{const_cast<char *>("replace")}, MPV_FORMAT_STRING},
        {{.list = &map}, MPV_FORMAT_NODE_MAP},
    };
    mpv_node_list argList{4, args, nullptr};
    mpv_node node{{.list = &argList}, MPV_FORMAT_NODE_ARRAY};
    mpv_command_node_async(mpv, tag, &node);
}

const mpv_node *MpvCalls::entry(const mpv_node &map, const char *key)
{
    // The format is tested before `u.list` is read, since the union holds a list pointer only for
    // some formats.
    for (int i = 0; map.format == MPV_FORMAT_NODE_MAP && i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

qint64 MpvCalls::integer(const mpv_node *node)
{
    return node && node->format == MPV_FORMAT_INT64 ? node->u.int64 : 0;
}

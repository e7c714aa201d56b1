// SPDX-License-Identifier: GPL-3.0-or-later
#include "Page.h"

namespace Page {

namespace {
// Translates between a page's enum value, its outside name and its sidebar texts through one
// constant table. Lookups by page index the table directly, while the lookup by name scans it.
struct Row
{
    Value page;
    const char *raw;
    const char *icon;
    const char *label;
};

// Rows must stand in the order of the enum, since a page's value is its index here: Messages is 3
// and reads the fourth row.
constexpr Row table[] = {
    {Live, "live", "📺", "Direct"},
    {Replays, "replays", "🎬", "Replays"},
    {Recordings, "recordings", "📼", "Enregistrements"},
    {Messages, "messages", "✉️", "Messages"},
    {Notifs, "notifs", "🔔", "Notifications"},
    {Tickets, "tickets", "🎫", "Tickets"},
    {Account, "account", "👤", "Mon compte"},
};
} // namespace

QList<Value> all()
{
    QList<Value> out;
    for (const Row &row : table)
        out.append(row.page);
    return out;
}

std::optional<Value> fromRawValue(const QString &raw)
{
    for (const Row &row : table) {
        // The match is exact and case-sensitive: "live" is found, "Live" is not.
        if (raw == QLatin1String(row.raw))
            return row.page;
    }
    return std::nullopt;
}

QString rawValue(Value page)
{
    return QString::fromLatin1(table[page].raw);
}

QString icon(Value page)
{
    return QString::fromUtf8(table[page].icon);
}

QString label(Value page)
{
    return QString::fromUtf8(table[page].label);
}

} // namespace Page

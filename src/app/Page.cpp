#include "Page.h"

#include <QVariantMap>

namespace Page {

namespace {
struct Row
{
    Value page;
    const char *raw;
    const char *text;
};

constexpr Row table[] = {
    {Live, "live", "📺  Direct"},
    {Replays, "replays", "🎬  Replays"},
    {Recordings, "recordings", "📼  Enregistrements"},
    {Messages, "messages", "✉️  Messages"},
    {Notifs, "notifs", "🔔  Notifications"},
    {Tickets, "tickets", "🎫  Tickets"},
    {Account, "account", "👤  Mon compte"},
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
        if (raw == QLatin1String(row.raw))
            return row.page;
    }
    return std::nullopt;
}

QString rawValue(Value page)
{
    return QString::fromLatin1(table[page].raw);
}

QString rowText(Value page)
{
    return QString::fromUtf8(table[page].text);
}

QVariantList rows()
{
    QVariantList out;
    for (const Row &row : table)
        out.append(QVariantMap{{QStringLiteral("page"), row.page}, {QStringLiteral("text"), rowText(row.page)}});
    return out;
}

} // namespace Page

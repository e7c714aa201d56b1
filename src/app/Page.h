#pragma once

#include <QObject>
#include <QVariantList>

#include <optional>
#include <QtQml/qqmlregistration.h>

// The sidebar pages, in their order.
namespace Page {
Q_NAMESPACE
QML_ELEMENT

enum Value { Live, Replays, Recordings, Messages, Notifs, Tickets, Account };
Q_ENUM_NS(Value)

// Every page, in order.
QList<Value> all();
// "live", "replays"… — how a page is named outside the program.
QString rawValue(Value page);
std::optional<Value> fromRawValue(const QString &raw);
// The sidebar row: the emoji, two spaces, the word.
QString rowText(Value page);
// Every page in order, as {page, text} for the sidebar.
QVariantList rows();
} // namespace Page

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <QtQml/qqmlregistration.h>
#include <optional>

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
// The sidebar row's emoji ("📺") and word ("Direct"); the row shows them two spaces apart.
QString icon(Value page);
QString label(Value page);
} // namespace Page

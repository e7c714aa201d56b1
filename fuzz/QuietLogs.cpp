// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every target: the program's own log categories are muted. Their warnings about the
// damaged inputs the fuzzer makes by the million would bury its report and slow every run;
// QT_LOGGING_RULES, read after these rules, brings them back ("velmora.*=true").

#include <QLoggingCategory>

namespace {

[[maybe_unused]] const bool muted = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.*=false"));
    return true;
}();

} // namespace

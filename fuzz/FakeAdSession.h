// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QStringList>

// The ad servers of fuzz-vast, in place of AdSession.cpp: each GET of a web address answers the
// next document of the list ("!" stands for a failed transfer), and pings are only counted.
namespace FakeAdSession {
void serve(const QByteArrayList &documents);
int fetched();
QStringList &pinged();
} // namespace FakeAdSession

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QQuickView>
#include <QSize>

#include <memory>

// The whole window's QML in this process, over the program's modules, at `size` and shown when it
// loaded (its status() and errors() say why not): for tests that drive every page at once.
std::unique_ptr<QQuickView> openRootView(QSize size = {1200, 760});

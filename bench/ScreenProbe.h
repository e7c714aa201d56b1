// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QQuickView;

// What the screen benchmarks read of the process and of the window they drive.
namespace ScreenProbe {

// The process's resident memory (VmRSS), in MB.
double residentMb();

// Waits for the next frame the window draws.
void nextFrame(QQuickView &view);

} // namespace ScreenProbe

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How glibc's malloc holds the process's memory, set at the start of main(), before any thread.
// Elsewhere than glibc, nothing.
class HeapLimits
{
public:
    HeapLimits() = delete;
    static void set();
};

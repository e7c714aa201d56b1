// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeapLimits.h"

#include <cstdlib> // says whether the C library is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

void HeapLimits::set()
{
#ifdef __GLIBC__
    // glibc gives threads that meet in malloc arenas of their own, up to eight a core, and keeps
    // what they free: libmpv's threads, made anew with each video, left an evening's window holding
    // twice the memory it used. Two arenas serve the same threads.
    mallopt(M_ARENA_MAX, 2);
    // Left to itself, glibc keeps free at the end of a heap up to twice the largest block it has
    // unmapped (libmpv frees blocks of 10 to 13 MB in a video's first seconds), and malloc_trim()
    // gives back the end of the main heap only: the heap of libmpv's threads held 14 MB free after
    // the first videos. Fixed thresholds: blocks from 4 MB are mapped alone, and a heap keeps no
    // more than 8 MB free at its end. Frames and packets, smaller, still come from the heaps, as
    // glibc serves them once it has raised its thresholds: the picture's CPU time did not move
    // (a 1 MB bound cost a tenth more).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

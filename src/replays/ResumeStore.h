// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where each replay was left, kept between runs as "reprise.<vid>" in a settings file of the
// profile folder. Every write reaches the disk at once through a new file that replaces the old one
// whole, so a crash at any moment leaves the previous positions or the new ones, never a broken
// or empty file.
class ResumeStore
{
public:
    // Seconds; 0 when none is kept.
    static double position(const QString &vid);
    static void save(const QString &vid, double seconds);
    // The settings file, in the profile folder.
    static QString file();
};

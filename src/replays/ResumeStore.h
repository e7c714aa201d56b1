// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Where each replay was left, kept between runs as "reprise.<vid>" in a settings file (INI, as
// QSettings reads it) of the profile folder, the most recent last. Only the last `maxPositions`
// are kept; a file larger than `maxBytes` is set aside with a warning rather than read. Every
// write reaches the disk at once through a new file renamed over the old one, so a crash at any
// moment leaves the previous positions or the new ones, never a broken or empty file, and a link
// in its place is replaced rather than followed.
class ResumeStore
{
public:
    static constexpr qsizetype maxPositions = 1000;
    static constexpr qsizetype maxBytes = 256 * 1024;

    struct Position
    {
        QString vid;
        double seconds = 0;
    };

    // Seconds; 0 when none is kept.
    static double position(const QString &vid);
    static void save(const QString &vid, double seconds);
    // The settings file, in the profile folder.
    static QString file();

    // The positions a file's text holds, in its order, at most the last maxPositions; lines that
    // do not read are skipped.
    static QList<Position> parse(const QByteArray &text);
    // The file's text for `positions` (oldest first): only the newest that fit in maxBytes.
    static QByteArray text(const QList<Position> &positions);
};

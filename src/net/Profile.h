// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantHash>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class QSettings;

// The folder that holds everything the program keeps between runs (cookies, resume positions,
// web data), so that tests and demos never touch a member's real profile.
class Profile
{
public:
    // The folder given with --profile, or the platform's application data folder.
    static QString folder();
    static void setFolder(const QString &dir);
    // The folder exists (made when missing) and is one the program can write in: else nothing it
    // keeps, the member's session first, would last beyond the run.
    static bool usable();
    // A file inside the folder. The folders that are missing are created owner-only; one that
    // exists keeps its mode (it may be shared), with a warning in the log when others can read it.
    static QString file(const QString &name);

    // Replaces the file at `path` whole: a temporary file beside it (owner-only), written and
    // flushed to disk, then renamed over the name. A link at `path` is replaced, never the file it
    // points to. On failure the old file stays, and `error` (when given) says why.
    static bool replace(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // Reads a file of the folder, at most `maxBytes` (what the program itself writes there, with a
    // margin): never through a link, never from a FIFO or a device (refused without waiting on
    // them, said once in the log); absent then. A larger file is set aside whole as
    // NAME.too-large, with a warning, and reads as absent.
    static std::optional<QByteArray> read(const QString &path, qint64 maxBytes);
    // The values of a settings file in QSettings' INI format, read through read(), by their keys
    // ("group/key").
    static QVariantHash settings(const QString &path, qint64 maxBytes);
    // Changes a settings file in QSettings' INI format and writes it through replace(): QSettings
    // itself would write into the file a link at `path` points to. `change` edits a private copy
    // holding the file's values (read through read()); the file keeps those it does not change.
    static bool changeSettings(const QString &path, qint64 maxBytes, const std::function<void(QSettings &)> &change,
                               QString *error = nullptr);

    // Copies of the member's cookies that the player reads ("play-cookies-XXXXXX.txt").
    static constexpr QLatin1StringView cookieCopies{"play-cookies-*.txt"};

    // A lock beside a file of the folder, held while this process uses the file, so that other
    // processes know it is not stale; empty when it cannot be taken.
    static std::unique_ptr<QLockFile> hold(const QString &path);
    // Removes the folder's files matching `pattern` that no running process holds: those left by
    // a process that was killed before it could remove them.
    static void removeStale(QLatin1StringView pattern);
};

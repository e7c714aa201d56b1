// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// For the targets that read a file of the profile: each input is written to one file, in a folder
// of its own on a memory file system where there is one (a write or two a run).
class InputFile
{
public:
    explicit InputFile(const QString &name)
        : m_dir(QDir(u"/dev/shm"_qs).exists() ? u"/dev/shm/fuzz-XXXXXX"_qs : QString()), m_path(m_dir.filePath(name))
    {
    }

    // False when the file cannot be written (the input is then skipped).
    bool write(const std::uint8_t *data, std::size_t size) const
    {
        QFile f(m_path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
    }

    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

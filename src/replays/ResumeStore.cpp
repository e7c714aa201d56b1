// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResumeStore.h"

#include "Profile.h"
#include "ReplaysLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Keeps the resume positions through one cached copy of the settings file. position() and save()
// both go through positions(), which parses the file again when its path, time or size differ from
// the last read. save() edits that cached list in place, renders it with text(), replaces the file
// and parses the written bytes back into the cache. The cache is one static object without a lock,
// so calls have to come from one thread.
constexpr QLatin1StringView prefix{"reprise."};
constexpr QByteArrayView header = "[General]\n";

// What was last read of the file, to read it again only when another run changed it.
struct Loaded
{
    QString file;
    QDateTime modified;
    // Also the size recorded for a missing file, so that its absence is cached like any content.
    qint64 size = -1;
    QList<ResumeStore::Position> positions;
};

Loaded &loaded()
{
    static Loaded state;
    return state;
}

bool plain(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_'
        || c == u'-';
}

// A key as QSettings writes it in an INI file: other characters as %XX, or %UXXXX past Latin-1.
QByteArray escapedKey(const QString &key)
{
    // A space becomes %20, é becomes %E9 and € becomes %U20AC.
    QByteArray out;
    for (const QChar c : key) {
        if (plain(c.unicode()))
            out += char(c.unicode());
        else if (c.unicode() <= 0xFF)
            out += '%' + QByteArray::number(c.unicode(), 16).rightJustified(2, '0').toUpper();
        else
            out += "%U" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return out;
}

QString unescapedKey(QByteArrayView key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const bool wide = key.sliced(i).startsWith("%U");
        const qsizetype digits = wide ? 4 : 2;
        bool ok = false;
        // A % with too few digits after it is kept as an ordinary character: "%2" stays "%2".
        const uint code =
            key[i] == '%' && i + 1 + wide + digits <= key.size() ? key.sliced(i + 1 + wide, digits).toUInt(&ok, 16) : 0;
        if (ok) {
            out += QChar(char16_t(code));
            // Skips the U and the digits; the loop's own step passes the %.
            i += wide + digits;
        } else {
            out += QChar::fromLatin1(key[i]);
        }
    }
    return out;
}

std::optional<ResumeStore::Position> readLine(QByteArrayView line, const QString &section)
{
    // The first = ends the key, since one inside a key is written as %3D.
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    QString key = unescapedKey(line.first(equals).trimmed());
    // QSettings splits keys at a slash: "b=12" under [reprise.a] is the key reprise.a/b, so the
    // replay a/b.
    if (section != u"General")
        key = section + u'/' + key;
    bool ok = false;
    const double seconds = line.sliced(equals + 1).trimmed().toDouble(&ok);
    if (!key.startsWith(prefix) || !ok || !std::isfinite(seconds))
        return std::nullopt;
    return ResumeStore::Position{key.sliced(prefix.size()), seconds};
}

// The positions, read again when the file changed since (another run of the program wrote).
QList<ResumeStore::Position> &positions()
{
    Loaded &state = loaded();
    const QString file = ResumeStore::file();
    const QFileInfo info(file);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (state.file == file && state.modified == modified && state.size == size)
        return state.positions;
    // A file too large for what it should hold is not read (on the window's thread, a file of
    // megabytes would freeze it): it is set aside beside the new one.
    state = Loaded{file, modified, size,
                   ResumeStore::parse(Profile::read(file, ResumeStore::maxBytes).value_or(QByteArray()))};
    if (size > ResumeStore::maxBytes)
        state.size = -1;
    return state.positions;
}

} // namespace

QString ResumeStore::file()
{
    return Profile::file(u"resume.ini"_s);
}

double ResumeStore::position(const QString &vid)
{
    const QList<Position> &all = positions();
    const auto it = std::find_if(all.crbegin(), all.crend(), [&](const Position &p) { return p.vid == vid; });
    return it == all.crend() ? 0 : it->seconds;
}

void ResumeStore::save(const QString &vid, double seconds)
{
    if (!std::isfinite(seconds))
        return;
    // Takes in what another run wrote before this call, so that the write below does not undo it.
    QList<Position> &all = positions();
    // Removing and appending moves the replay to the newest end, the last to be dropped by the
    // limits.
    all.removeIf([&](const Position &p) { return p.vid == vid; });
    all.append({vid, seconds});
    const QByteArray bytes = text(all);
    QString error;
    if (!Profile::replace(loaded().file, bytes, &error)) {
        // The cache keeps the new position even so, until the file is seen to change.
        qCWarning(lcReplays) << "cannot keep the resume position in" << loaded().file << ":" << error;
        return;
    }
    const QFileInfo info(loaded().file);
    // Recorded so that the next call does not read back this run's own write.
    loaded().modified = info.lastModified();
    loaded().size = info.size();
    all = parse(bytes); // what the file holds now, within its bounds
}

QList<ResumeStore::Position> ResumeStore::parse(const QByteArray &text)
{
    QList<Position> lines;
    QString section = u"General"_s;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArrayView trimmed = QByteArrayView(line).trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']'))
            section = unescapedKey(trimmed.sliced(1, trimmed.size() - 2));
        else if (const std::optional<Position> p = readLine(trimmed, section))
            lines.append(*p);
    }
    // The last line of a replay counts; the newest maxPositions replays are kept.
    QList<Position> out;
    // Walking backwards, a=1, b=2, a=3 keeps a=3 and b=2 and skips the older a.
    QSet<QString> seen;
    for (auto it = lines.crbegin(); it != lines.crend() && out.size() < maxPositions; ++it) {
        if (!seen.contains(it->vid)) {
            seen.insert(it->vid);
            out.append(*it);
        }
    }
    // Back to oldest first, the order save() and text() rely on.
    std::reverse(out.begin(), out.end());
    return out;
}

QByteArray ResumeStore::text(const QList<Position> &positions)
{
    QList<QByteArray> lines;
    qsizetype size = header.size();
    for (auto it = positions.crbegin(); it != positions.crend() && lines.size() < maxPositions; ++it) {
        QByteArray line = escapedKey(prefix + it->vid) + '='
            + QByteArray::number(it->seconds, 'g', QLocale::FloatingPointShortest) + '\n';
        // The header is counted too, so the file stays within the size contents() accepts.
        // Stopping here, rather than trying shorter lines, keeps an older position from outliving
        // a newer one.
        if (size + line.size() > maxBytes)
            break;
        size += line.size();
        lines.prepend(std::move(line));
    }
    return header.toByteArray() + lines.join();
}

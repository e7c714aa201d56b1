// SPDX-License-Identifier: GPL-3.0-or-later
// The resume positions file (resume.ini), as another run or a damaged disk may leave it. Besides
// "no crash, no sanitizer report": at most maxPositions positions, each replay once, every one a
// finite number; the text written for them stays within maxBytes and reads back as the newest of
// them, exactly.

#include "Check.h"
#include "ReplaysLog.h"
#include "ResumeStore.h"

#include <QSet>

#include <cmath>
#include <cstddef>
#include <cstdint>

// The store's log category, without the rest of ReplaysLog.cpp (which needs the service client).
Q_LOGGING_CATEGORY(lcReplays, "velmora.replays", QtInfoMsg)

namespace {

QString listed(const QList<ResumeStore::Position> &positions)
{
    QString out;
    for (const ResumeStore::Position &p : positions)
        out += p.vid + u'=' + QString::number(p.seconds, 'g', 17) + u'\n';
    return out;
}

bool same(const ResumeStore::Position &a, const ResumeStore::Position &b)
{
    return a.vid == b.vid && a.seconds == b.seconds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<ResumeStore::Position> positions = ResumeStore::parse(text);
    require(positions.size() <= ResumeStore::maxPositions, "at most maxPositions positions");
    QSet<QString> vids;
    for (const ResumeStore::Position &p : positions) {
        require(std::isfinite(p.seconds), "a finite position");
        vids.insert(p.vid);
    }
    require(vids.size() == positions.size(), "each replay once");

    const QByteArray written = ResumeStore::text(positions);
    require(written.size() <= ResumeStore::maxBytes, "a file within maxBytes");
    const QList<ResumeStore::Position> back = ResumeStore::parse(written);
    const bool newest =
        back.size() <= positions.size() && std::equal(back.cbegin(), back.cend(), positions.cend() - back.size(), same);
    require(newest, "what is written reads back as the newest positions", listed(positions) + u"--\n" + listed(back));
    // An input of a few KB writes far less than maxBytes: nothing is left out.
    require(size > ResumeStore::maxBytes / 8 || back.size() == positions.size(), "every position is written");
    return 0;
}

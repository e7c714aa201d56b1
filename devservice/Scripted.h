// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A slow line that several answers share: together they get at most `bytesPerSecond`, as from one
// member's connection, however many requests a player makes at once.
class SharedLine
{
public:
    explicit SharedLine(int bytesPerSecond);
    int bytesPerSecond() const { return m_perWindow * windowsPerSecond; }
    // How many of `wanted` bytes may go now (0: wait for the next tenth of a second).
    qsizetype take(qsizetype wanted);

private:
    static constexpr int windowsPerSecond = 10;
    qsizetype m_perWindow;
    QElapsedTimer m_clock;
    qint64 m_window = -1;
    qsizetype m_used = 0;
};

// One scripted answer of a path, taken instead of the path's normal answer.
struct Scripted
{
    std::optional<Reply> reply;                 // absent: the path's normal answer
    int delayMs = 0;                            // wait this long (never blocking) before answering or dropping
    bool dropped = false;                       // close the connection without any answer
    int dripMs = 0;                             // send the answer's body one byte every dripMs
    qint64 cutAt = -1;                          // close the connection after this many bytes of the body
    int bytesPerSecond = 0;                     // above 0: the answer trickles out at this rate, through `line`
    std::shared_ptr<SharedLine> line = nullptr; // shared by every copy of a capped answer

    static Scripted with(const Reply &reply, int delayMs = 0) { return {reply, delayMs}; }
    // The path's normal answer, late.
    static Scripted delay(int ms) { return {std::nullopt, ms}; }
    static Scripted drop(int delayMs = 0) { return {std::nullopt, delayMs, true}; }
    static Scripted drip(const Reply &reply, int everyMs) { return {reply, 0, false, everyMs}; }
    static Scripted cut(const Reply &reply, qint64 afterBytes) { return {reply, 0, false, 0, afterBytes}; }

    // A body of `size` bytes of JSON padding (an object), for answers too big to take.
    static QByteArray hugeJson(qint64 size);
    // A body that inflates to 32 MiB of zeros, sent with "Content-Encoding: deflate".
    static Reply deflateBomb();
    // The path's normal answer, at most this many bytes a second together with every copy of it.
    static Scripted capped(int bytesPerSecond)
    {
        return {std::nullopt, 0, false, 0, -1, bytesPerSecond, std::make_shared<SharedLine>(bytesPerSecond)};
    }

    // The "answers" of POST /_dev/script, each entry repeated by its "count". Empty, with
    // *error set, when any entry is bad: a script is taken whole or not at all.
    static QList<Scripted> listFromJson(const QJsonArray &answers, QString *error);
};
Q_DECLARE_METATYPE(Scripted)

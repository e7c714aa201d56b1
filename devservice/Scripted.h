#pragma once

#include "Reply.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

// One scripted answer of a path, taken instead of the path's normal answer.
struct Scripted
{
    std::optional<Reply> reply; // absent: the path's normal answer
    int delayMs = 0;            // wait this long (never blocking) before answering or dropping
    bool dropped = false;       // close the connection without any answer
    int bytesPerSecond = 0;     // above 0: the answer trickles out at this rate

    static Scripted with(const Reply &reply, int delayMs = 0) { return {reply, delayMs, false}; }
    // The path's normal answer, late.
    static Scripted delay(int ms) { return {std::nullopt, ms, false}; }
    static Scripted drop(int delayMs = 0) { return {std::nullopt, delayMs, true}; }
    // The path's normal answer, at most this many bytes a second.
    static Scripted capped(int bytesPerSecond) { return {std::nullopt, 0, false, bytesPerSecond}; }

    // The "answers" of POST /_dev/script, each entry repeated by its "count". Empty, with
    // *error set, when any entry is bad: a script is taken whole or not at all.
    static QList<Scripted> listFromJson(const QJsonArray &answers, QString *error);
};
Q_DECLARE_METATYPE(Scripted)

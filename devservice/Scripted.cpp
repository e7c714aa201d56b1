// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scripted.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Turns JSON descriptions into scripted answers, and supplies oversized bodies and a shared rate
// limit. listFromJson hands each entry to scriptedOf, which checks keys and types against one
// table, builds the reply, then checks that the fields agree. The first fault ends the whole list
// with a message. SharedLine stands apart: it counts the bytes granted in each tenth of a second.
enum class Kind { Integer, Boolean, Text, Document };

struct Key
{
    QString name;
    Kind kind;
    // Both bounds are included.
    int low = 0, high = 0; // integers only
};

const QList<Key> &keys()
{
    // This table decides which keys an entry may hold: a key missing here is refused as unknown,
    // even if other code reads it.
    static const QList<Key> all{
        {u"status"_s, Kind::Integer, 100, 599},
        {u"count"_s, Kind::Integer, 1, 1000},
        {u"delay_ms"_s, Kind::Integer, 0, 600'000},
        {u"drop"_s, Kind::Boolean},
        {u"drip_ms"_s, Kind::Integer, 1, 60'000},
        {u"cut_at"_s, Kind::Integer, 0, 1 << 30},
        {u"size"_s, Kind::Integer, 0, 1 << 30},
        {u"bomb"_s, Kind::Boolean},
        {u"html"_s, Kind::Text},
        {u"body"_s, Kind::Text},
        {u"type"_s, Kind::Text},
        {u"location"_s, Kind::Text},
        {u"json"_s, Kind::Document},
    };
    return all;
}

bool fits(const Key &key, const QJsonValue &value)
{
    switch (key.kind) {
    case Kind::Integer: {
        // A value that is not a number becomes NaN, which equals nothing, so the comparison
        // refuses it along with fractions: 2.5 fails because its floor is 2.
        const double d = value.toDouble(NAN);
        return d == std::floor(d) && d >= key.low && d <= key.high;
    }
    case Kind::Boolean:
        return value.isBool();
    case Kind::Text:
        return value.isString();
    case Kind::Document:
        return value.isObject() || value.isArray();
    }
    return false;
}

QString expected(const Key &key)
{
    switch (key.kind) {
    case Kind::Integer:
        return u"an integer from %1 to %2"_s.arg(key.low).arg(key.high);
    case Kind::Boolean:
        return u"true or false"_s;
    case Kind::Text:
        return u"a text"_s;
    case Kind::Document:
        return u"an object or an array"_s;
    }
    return {};
}

// Every key known and of its kind; the first fault is described in *error.
bool wellTyped(const QJsonObject &entry, QString *error)
{
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const auto key = std::find_if(keys().begin(), keys().end(), [&](const Key &k) { return k.name == it.key(); });
        if (key == keys().end()) {
            *error = u"unknown key \"%1\""_s.arg(it.key());
            return false;
        }
        if (!fits(*key, it.value())) {
            *error = u"\"%1\" must be %2"_s.arg(key->name, expected(*key));
            return false;
        }
    }
    return true;
}

QString consistencyFault(const QJsonObject &entry, bool hasReply)
{
    // Each true counts as 1. The first four count by presence, "bomb" by its value, so "bomb":
    // false beside "html" still makes one body.
    const int bodies = entry.contains(u"html") + entry.contains(u"json") + entry.contains(u"body")
        + entry.contains(u"size") + entry.value(u"bomb").toBool();
    if (bodies > 1)
        return u"give only one of \"html\", \"json\", \"body\", \"size\" and \"bomb\""_s;
    // Without a reply the path's normal answer is used, and these two keys are accepted only with
    // a scripted one.
    if ((entry.contains(u"drip_ms") || entry.contains(u"cut_at")) && !hasReply)
        return u"\"drip_ms\" and \"cut_at\" shape an answer: give its status or body"_s;
    if (entry.contains(u"type") && !entry.contains(u"body"))
        return u"\"type\" goes with \"body\""_s;
    if (entry.value(u"drop").toBool() && hasReply)
        return u"a dropped connection carries no answer"_s;
    // Refuses an entry that would change nothing, such as {"count": 3}.
    if (!hasReply && !entry.contains(u"delay_ms") && !entry.value(u"drop").toBool())
        return u"an answer needs \"status\", a body, \"location\", \"delay_ms\" or \"drop\""_s;
    return {};
}

Reply withBody(const QJsonObject &entry, int status)
{
    if (entry.value(u"bomb").toBool()) {
        // The bomb comes with status 200, so the entry's status is put in afterwards.
        Reply bomb = Scripted::deflateBomb();
        bomb.status = status;
        return bomb;
    }
    if (entry.contains(u"size"))
        return Reply::bytes(Scripted::hugeJson(entry.value(u"size").toInteger()), "application/json", status);
    if (entry.contains(u"json"))
        return Reply::json(entry.value(u"json"), status);
    if (entry.contains(u"body")) {
        const QString type = entry.value(u"type").toString(u"text/plain; charset=utf-8"_s);
        return Reply::bytes(entry.value(u"body").toString().toUtf8(), type.toUtf8(), status);
    }
    // Also reached with no body key at all: {"status": 503} gives an empty HTML body with that
    // status.
    return Reply::html(entry.value(u"html").toString(), status);
}

// Absent when the entry only delays or drops.
std::optional<Reply> replyOf(const QJsonObject &entry)
{
    static const QStringList replyKeys{u"status"_s,   u"html"_s, u"json"_s, u"body"_s,
                                       u"location"_s, u"size"_s, u"bomb"_s};
    // Presence is what counts here, not the value. A lone "location" is enough to make a reply,
    // with status 200 unless the entry gives another.
    if (std::none_of(replyKeys.begin(), replyKeys.end(), [&](const QString &k) { return entry.contains(k); }))
        return std::nullopt;
    Reply reply = withBody(entry, entry.value(u"status").toInt(200));
    if (entry.contains(u"location"))
        reply.withHeader("Location", entry.value(u"location").toString().toUtf8());
    return reply;
}

std::optional<Scripted> scriptedOf(const QJsonValue &value, QString *error)
{
    const QJsonObject entry = value.toObject();
    if (!value.isObject()) {
        *error = u"each answer must be a JSON object"_s;
        return std::nullopt;
    }
    // Must precede the conversions below, whose defaults would silently stand in for a value of
    // the wrong type.
    if (!wellTyped(entry, error))
        return std::nullopt;
    // The values follow the order of Scripted's members. "cut_at" falls back to -1 because 0 is a
    // valid cut, before the first byte of the body.
    Scripted scripted{replyOf(entry), entry.value(u"delay_ms").toInt(), entry.value(u"drop").toBool(),
                      entry.value(u"drip_ms").toInt(), entry.value(u"cut_at").toInteger(-1)};
    *error = consistencyFault(entry, scripted.reply.has_value());
    if (!error->isEmpty())
        return std::nullopt;
    return scripted;
}
} // namespace

QList<Scripted> Scripted::listFromJson(const QJsonArray &answers, QString *error)
{
    QList<Scripted> all;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const std::optional<Scripted> scripted = scriptedOf(answers.at(i), error);
        // Positions in messages start at 1, so a fault in the first entry reads "answer 1: ...".
        // Entries already converted are dropped.
        if (!scripted) {
            *error = u"answer %1: %2"_s.arg(i + 1).arg(*error);
            return {};
        }
        // "count" has passed the range check, so an entry yields 1 to 1000 copies in a row, placed
        // in the script's order. Copies of a reply share nothing that one could change for
        // another.
        all.append(QList<Scripted>(answers.at(i)[u"count"].toInt(1), *scripted));
    }
    return all;
}

QByteArray Scripted::hugeJson(qint64 size)
{
    // Two braces need two bytes; a shorter body is just padding. A size of 5 gives an opening
    // brace, three spaces and a closing brace, which still parses as an empty object.
    if (size < 2)
        return QByteArray(size, ' ');
    QByteArray body(size, ' ');
    body[0] = '{';
    body[size - 1] = '}';
    return body;
}

Reply Scripted::deflateBomb()
{
    // qCompress writes a zlib stream after four bytes of length, which is what "deflate" means in HTTP.
    static const QByteArray bomb = qCompress(QByteArray(32 << 20, '\0'), 1).mid(4); // quick to make, still 1:250
    return Reply::bytes(bomb, "application/json").withHeader("Content-Encoding", "deflate");
}

// The rate is split into ten windows a second, rounded down but at least one byte each: 1005 gives
// 100 per window, so 1000 a second, and 5 gives 1 per window, so 10 a second.
SharedLine::SharedLine(int bytesPerSecond) : m_perWindow(std::max(1, bytesPerSecond / windowsPerSecond))
{
    m_clock.start();
}

qsizetype SharedLine::take(qsizetype wanted)
{
    // Numbers the current tenth of a second: 250 ms elapsed gives window 2. A new number clears
    // the count, so bytes left unused earlier are not carried over.
    const qint64 window = m_clock.elapsed() * windowsPerSecond / 1000;
    if (window != m_window) {
        m_window = window;
        m_used = 0;
    }
    // With 100 per window and 80 used, a request for 50 gets 20 and the next gets 0 until the
    // window changes.
    const qsizetype granted = std::min(wanted, m_perWindow - m_used);
    m_used += granted;
    return granted;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdaptiveQuality.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// The attributes of a tag line, NAME=VALUE,NAME="VALUE, with commas",... Quotes are dropped.
QHash<QByteArray, QByteArray> attributes(const QByteArray &list)
{
    // Example: BANDWIDTH=1280000,CODECS="avc1,mp4a",RESOLUTION=1280x720 gives three entries. A
    // quoted value ends at its closing quote and the next comma is searched from there, so the
    // comma inside CODECS splits nothing. An unclosed quote runs to the end of the list.
    QHash<QByteArray, QByteArray> out;
    qsizetype at = 0;
    while (at < list.size()) {
        const qsizetype equals = list.indexOf('=', at);
        if (equals < 0)
            break;
        const QByteArray name = list.mid(at, equals - at).trimmed();
        qsizetype end;
        QByteArray value;
        if (equals + 1 < list.size() && list[equals + 1] == '"') {
            const qsizetype close = list.indexOf('"', equals + 2);
            end = close < 0 ? list.size() : close + 1;
            value = list.mid(equals + 2, (close < 0 ? list.size() : close) - equals - 2);
        } else {
            const qsizetype comma = list.indexOf(',', equals + 1);
            end = comma < 0 ? list.size() : comma;
            value = list.mid(equals + 1, end - equals - 1);
        }
        out.insert(name, value.trimmed());
        const qsizetype next = list.indexOf(',', end);
        at = next < 0 ? list.size() : next + 1;
    }
    return out;
}

} // namespace

QList<AdaptiveQuality::Variant> AdaptiveQuality::variantsOf(const QByteArray &master)
{
    static const QByteArray streamTag = "#EXT-X-STREAM-INF:";
    QList<Variant> out;
    bool awaitingUri = false;
    bool first = true;
    for (const QByteArray &raw : master.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The first line that is not blank must be the playlist header; leading blank lines are
        // tolerated.
        if (std::exchange(first, false) && line != "#EXTM3U")
            return {};
        if (line.startsWith(streamTag)) {
            // Two stream tags with no address between them reject the whole playlist.
            if (awaitingUri)
                return {};
            const auto attrs = attributes(line.mid(streamTag.size()));
            bool isNumber = false;
            const qint64 bits = attrs.value("BANDWIDTH").toLongLong(&isNumber);
            if (!isNumber || bits <= 0)
                return {};
            const QByteArray resolution = attrs.value("RESOLUTION");
            // "1280x720" gives 720. Without an "x", indexOf() is -1 and the whole text is parsed,
            // but the next line then stores 0.
            const int height = resolution.mid(resolution.indexOf('x') + 1).toInt();
            out.append({bits, resolution.contains('x') ? std::max(height, 0) : 0, {}});
            awaitingUri = true;
        } else if (!line.startsWith('#')) {
            // An address that follows no stream tag is skipped, so a media playlist ends up with
            // an empty list.
            if (awaitingUri)
                out.last().uri = line;
            awaitingUri = false;
        }
    }
    return awaitingUri ? QList<Variant>() : out;
}

int AdaptiveQuality::fitting(const QList<Variant> &variants, double bitsPerSecond)
{
    // With variants of 1, 2 and 4 Mbit/s and a line of 3 Mbit/s, the answer is index 1: 2 × 1.25 =
    // 2.5 fits, 4 × 1.25 = 5 does not.
    int best = 0;
    for (int i = 0; i < variants.size(); ++i) {
        if (variants[i].bitsPerSecond * headroom <= bitsPerSecond)
            best = i;
    }
    return best;
}

void AdaptiveQuality::begin(QList<Variant> variants, int playing, qint64 nowMs)
{
    // m_throughput is kept from the previous item, since it describes the line. Setting
    // m_switchedAt gives the start the same grace as a switch.
    m_variants = std::move(variants);
    m_playing = playing;
    m_live = false;
    m_healthySince = nowMs;
    m_switchedAt = nowMs;
    m_stalledBits = 0;
    m_stalledAt = 0;
}

void AdaptiveQuality::end()
{
    m_variants.clear();
    m_playing = -1;
}

int AdaptiveQuality::reading(qint64 nowMs, double bytesPerSecond, double bufferedSeconds)
{
    if (bytesPerSecond > 0) {
        const double bits = bytesPerSecond * 8;
        // An estimate of 4 Mbit/s and a reading of 2 Mbit/s give 0.7 × 4 + 0.3 × 2 = 3.4. The
        // first reading is taken whole. This runs before the active() test, so the estimate moves
        // even with nothing to adapt.
        m_throughput = m_throughput > 0 ? (1 - readingWeight) * m_throughput + readingWeight * bits : bits;
    }
    if (!active())
        return -1;
    if (bufferedSeconds < healthyBufferSeconds && !m_live)
        m_healthySince = nowMs;
    const int up = m_playing + 1;
    if (up >= m_variants.size() || nowMs - m_healthySince < healthyMs)
        return -1;
    const qint64 bits = m_variants[up].bitsPerSecond;
    // Only variants at or above the bitrate that stalled have to wait; lower ones may be climbed
    // to at once.
    const bool rested = m_stalledBits == 0 || bits < m_stalledBits || nowMs - m_stalledAt >= stalledVariantRestMs;
    return rested && m_throughput >= bits * headroom ? switchTo(up, nowMs) : -1;
}

int AdaptiveQuality::stalled(qint64 nowMs)
{
    if (!active())
        return -1;
    // Even a wait within the grace period restarts the healthy stretch.
    m_healthySince = nowMs;
    if (nowMs - m_switchedAt < (m_live ? liveSwitchGraceMs : switchGraceMs))
        return -1;
    // Recorded before the test for the lowest variant, so a stall there also delays the next
    // climb.
    m_stalledBits = m_variants[m_playing].bitsPerSecond;
    m_stalledAt = nowMs;
    if (m_playing == 0)
        return -1;
    // Goes down at least one step, further if the estimate says so: playing 3 with 1 fitting gives
    // 1, with 3 fitting gives 2.
    const int down = m_throughput > 0 ? std::min(fitting(m_variants, m_throughput), m_playing - 1) : m_playing - 1;
    return switchTo(down, nowMs);
}

int AdaptiveQuality::switchTo(int variant, qint64 nowMs)
{
    // The switch counts as done here, so the caller must carry it out. Restarting both clocks
    // opens the grace period and puts the next step up at least healthyMs away.
    m_playing = variant;
    m_switchedAt = nowMs;
    m_healthySince = nowMs;
    return variant;
}

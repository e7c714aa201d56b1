// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveLoop.h"

#include <QFile>

#include <cmath>

namespace {

// Plays a short HLS recording as an endless live stream. load reads the playlist and its MPEG-TS
// segments and measures the loop; playlist then lists a window of ever-growing sequence numbers,
// and segment builds the bytes for one of them. Each repeat has its clocks and continuity counters
// moved on, so that it follows the one before. A segment depends only on its number and the loaded
// data, so segments can be asked for in any order, but load must have succeeded before playlist is
// used.
constexpr int packetSize = 188;
constexpr qint64 timestampWrap = qint64(1) << 33; // PTS, DTS and PCR bases count 33 bits at 90 kHz

QByteArray readAll(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = path + u": " + f.errorString();
        return {};
    }
    return f.readAll();
}

// The PID has 13 bits, the low five of byte 1 and all of byte 2: 0x41 0x00 gives 256.
int pidOf(const uchar *packet)
{
    return (packet[1] & 0x1F) << 8 | packet[2];
}

bool hasPayload(const uchar *packet)
{
    return packet[3] & 0x10;
}

// A PES time stamp: 33 bits spread over 5 bytes between marker bits.
qint64 readStamp(const uchar *p)
{
    // The bytes 21 00 05 BF 21 (hex) give 2 << 15 | 191 << 7 | 16 = 90000, one second.
    return qint64(p[0] >> 1 & 7) << 30 | qint64(p[1]) << 22 | qint64(p[2] >> 1) << 15 | qint64(p[3]) << 7 | p[4] >> 1;
}

void writeStamp(uchar *p, qint64 v)
{
    // Keeps the four prefix bits and the marker bit, and replaces only the top three bits of the
    // stamp.
    p[0] = uchar((p[0] & 0xF1) | (v >> 29 & 0x0E));
    p[1] = uchar(v >> 22);
    p[2] = uchar((v >> 14 & 0xFE) | 1);
    p[3] = uchar(v >> 7);
    p[4] = uchar((v << 1 & 0xFE) | 1);
}

void shiftStamp(uchar *p, qint64 ticks)
{
    // Wraps as players expect: 8589934000 + 1000 becomes 408. `ticks` must not be negative, or the
    // remainder could be too.
    writeStamp(p, (readStamp(p) + ticks) % timestampWrap);
}

// The program clock reference: a 33-bit base, 6 reserved bits, a 9-bit extension.
void shiftPcr(uchar *p, qint64 ticks)
{
    qint64 base = qint64(p[0]) << 25 | qint64(p[1]) << 17 | qint64(p[2]) << 9 | qint64(p[3]) << 1 | p[4] >> 7;
    base = (base + ticks) % timestampWrap;
    p[0] = uchar(base >> 25);
    p[1] = uchar(base >> 17);
    p[2] = uchar(base >> 9);
    p[3] = uchar(base >> 1);
    // The base's last bit shares this byte with the reserved bits and the top of the extension,
    // which must stay. A shift by whole 90 kHz ticks leaves the extension unchanged.
    p[4] = uchar((base & 1) << 7 | (p[4] & 0x7F));
}

// Moves the clock reference and, at the start of an audio or video PES packet, its time stamps.
void shiftTimes(uchar *packet, qint64 ticks)
{
    int payload = 4;
    if (packet[3] & 0x20) { // adaptation field
        const int length = packet[4];
        // A clock reference needs 7 bytes here, one of flags and six of its own.
        if (length >= 7 && (packet[5] & 0x10))
            shiftPcr(packet + 6, ticks);
        // The length byte does not count itself: a field of length 7 puts the payload at byte 12.
        payload = 5 + length;
    }
    const uchar *pes = packet + payload;
    // The 19 bytes are the 9-byte PES header and two 5-byte stamps. The size is tested before
    // `pes` is read, so both stamps lie within the packet.
    const bool pesStart = (packet[1] & 0x40) && hasPayload(packet) && payload + 19 <= packetSize && pes[0] == 0
        && pes[1] == 0 && pes[2] == 1 && pes[3] >= 0xC0 && pes[3] <= 0xEF;
    if (!pesStart)
        return;
    const int flags = pes[7] >> 6;
    if (flags & 2)
        shiftStamp(packet + payload + 9, ticks);
    // 3 means that a DTS follows the PTS, 2 a PTS alone. Both move by the same ticks, which keeps
    // their distance.
    if (flags == 3)
        shiftStamp(packet + payload + 14, ticks);
}

} // namespace

bool LiveLoop::load(const QString &dir, QString *error)
{
    const QByteArray playlist = readAll(dir + u"/index.m3u8", error);
    if (playlist.isEmpty())
        return false;
    QList<QByteArray> segments, durations;
    double seconds = 0;
    for (const QByteArray &line : playlist.split('\n')) {
        if (line.startsWith("#EXTINF:")) {
            durations.append(line.mid(8).split(',').front());
            seconds += durations.last().toDouble();
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            segments.append(readAll(dir + u'/' + QString::fromUtf8(line), error));
            // Only whole packets are accepted, because the loops here and in segment step by 188
            // bytes without testing for a remainder.
            if (segments.last().isEmpty() || segments.last().size() % packetSize)
                return false;
        }
    }
    if (segments.isEmpty() || segments.size() != durations.size()) {
        *error = dir + u"/index.m3u8: no segments";
        return false;
    }
    // Members change only from here on, after the last failure, so a failed load keeps the earlier
    // recording.
    m_packetsPerLoop.clear();
    for (const QByteArray &s : segments) {
        for (qsizetype at = 0; at < s.size(); at += packetSize) {
            const auto *packet = reinterpret_cast<const uchar *>(s.constData() + at);
            if (hasPayload(packet))
                ++m_packetsPerLoop[pidOf(packet)];
        }
    }
    m_segments = segments;
    m_durations = durations;
    // Three segments of 4 s make a loop of 1080000 ticks, with a mean segment length of 4000 ms.
    m_loopTicks = std::llround(seconds * 90'000);
    m_segmentMs = std::llround(seconds * 1000 / double(segments.size()));
    return true;
}

QByteArray LiveLoop::playlist(qint64 last, int window) const
{
    // With a window of 4, last 10 starts at 7, while last 1 starts at 0 and lists just two
    // segments.
    const qint64 first = std::max<qint64>(0, last - window + 1);
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:"
        + QByteArray::number(std::llround(std::ceil(m_segmentMs / 1000.0)))
        + "\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + '\n';
    for (qint64 n = first; n <= last; ++n)
        out += "#EXTINF:" + m_durations[n % m_durations.size()] + ",\nseg.ts?s=" + QByteArray::number(n) + '\n';
    return out;
}

QByteArray LiveLoop::segment(qint64 sequence) const
{
    if (sequence < 0 || m_segments.isEmpty())
        return {};
    // With three segments, sequence 7 is the second segment (index 1) after two full loops.
    const qint64 loops = sequence / m_segments.size();
    QByteArray out = m_segments[sequence % m_segments.size()];
    // The non-const data() detaches the copy, so the loaded segment keeps its original times for
    // the next call.
    auto *data = reinterpret_cast<uchar *>(out.data());
    // Reducing the loops first does not change the result, and it keeps the product within 64 bits
    // for loops of up to about three hours.
    const qint64 ticks = loops % timestampWrap * m_loopTicks % timestampWrap;
    for (qsizetype at = 0; at < out.size(); at += packetSize) {
        uchar *packet = data + at;
        if (hasPayload(packet)) {
            // Each loop repeats the same packets: the counter moves on by the loop's count.
            const int counter = int((packet[3] + loops % 16 * m_packetsPerLoop.value(pidOf(packet))) & 0x0F);
            packet[3] = uchar((packet[3] & 0xF0) | counter);
        }
        shiftTimes(packet, ticks);
    }
    return out;
}

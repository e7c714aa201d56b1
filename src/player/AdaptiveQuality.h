// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// "Auto" over the variants of a master playlist: which variant the line sustains. It starts where
// the player put the item, steps down after a stall, and steps up one variant after a stretch of
// healthy buffer when the measured throughput carries the next one. Pure decisions on given times
// (ms, any steady clock) and readings: the caller switches what it is told to.
class AdaptiveQuality
{
public:
    struct Variant
    {
        qint64 bitsPerSecond = 0; // the playlist's BANDWIDTH
        int height = 0;           // of the picture, 0 when unknown
        QByteArray uri;           // its playlist, as the master names it
    };

    // A variant fits when the throughput is at least this many times its bitrate: segments then
    // come in faster than they play, and a dip does not empty the buffer at once.
    static constexpr double headroom = 1.25;
    // Healthy: no stall, and at least this much buffered at every reading (but live), for this long.
    static constexpr double healthyBufferSeconds = 3.0;
    static constexpr qint64 healthyMs = 20'000;
    // A variant that stalled is tried again only after this long without a stall.
    static constexpr qint64 stalledVariantRestMs = 120'000;
    // A switch empties the buffer for a moment: the wait for data right after it is no stall.
    static constexpr qint64 switchGraceMs = 5'000;
    // At a live edge the new variant's picture waits for its next segment to appear, and more.
    static constexpr qint64 liveSwitchGraceMs = 12'000;
    // Weight of a new throughput reading in the running estimate.
    static constexpr double readingWeight = 0.3;

    // The variants of an HLS master playlist, in its order; empty when it is none, or when a
    // variant lacks its BANDWIDTH (then no variant can be weighed against the line).
    static QList<Variant> variantsOf(const QByteArray &master);
    // The index, in `variants` sorted by rising bitrate, of the best variant that `bitsPerSecond`
    // sustains; the lowest when none does.
    static int fitting(const QList<Variant> &variants, double bitsPerSecond);

    // A new item: `variants` sorted by rising bitrate, `playing` the one the player chose.
    void begin(QList<Variant> variants, int playing, qint64 nowMs);
    void end();
    // At a live edge, what is buffered is bounded by what the playlist lists ahead, often less than
    // healthyBufferSeconds: there only a stall tells that the line falls short.
    void setLive(bool live) { m_live = live; }
    bool active() const { return m_variants.size() >= 2; }
    int playing() const { return m_playing; }
    const QList<Variant> &variants() const { return m_variants; }
    double throughput() const { return m_throughput; } // bits a second, 0 while unmeasured

    // A reading: bytes a second read from the network lately (0: nothing was read, which says
    // nothing of the line) and seconds of media buffered ahead. Returns the variant to switch
    // to, or -1 to stay.
    int reading(qint64 nowMs, double bytesPerSecond, double bufferedSeconds);
    // The player waits for data while it should play. Returns the variant to switch to, or -1.
    int stalled(qint64 nowMs);

private:
    int switchTo(int variant, qint64 nowMs);

    QList<Variant> m_variants;
    int m_playing = -1;
    bool m_live = false;
    double m_throughput = 0;
    qint64 m_healthySince = 0;
    qint64 m_switchedAt = 0;
    qint64 m_stalledBits = 0; // bitrate of the variant that stalled last; 0: none
    qint64 m_stalledAt = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdaptiveQuality.h"
#include "MasterPlaylist.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

struct mpv_handle;
struct mpv_node;
class LineMeter;
class QTimer;

// "Auto" over the variants of the item a player plays, when it is a master playlist of several:
// the master is read as the address is checked (MasterPlaylist), libmpv's tracks are matched with
// its variants, the line is read once a second (libmpv's network speed, the media buffered ahead)
// and measured every 10 s while a higher variant may fit (LineMeter times one of its segments: at
// a live edge libmpv only fetches what plays), and AdaptiveQuality's choice is played by switching
// libmpv's video and audio tracks in place: no reload, the picture goes on.
class AutoVariant : public QObject
{
    Q_OBJECT

public:
    // What the player's item does now.
    struct Playback
    {
        QByteArray url, referer; // of the item
        bool shown = false;      // its first picture showed
        bool starved = false;    // the player waits for data
        bool paused = false;
        bool live = false;
        bool pictureAway = false; // off its render context: it comes back on the variant playing then
    };

    AutoVariant(std::function<Playback()> playback, QObject *parent);

    void setPlayer(mpv_handle *mpv) { m_mpv = mpv; }
    // What the item's address answers, as MasterPlaylist::check; a master that passes is kept.
    void check(const QByteArray &url, const QByteArray &referer, std::function<void(QString)> checked);
    // The item's tracks, as libmpv lists them for the item of request tag `generation`.
    void onTracks(const mpv_node &list, quint64 generation);
    // A reading of the line asked by this, by its property name.
    void onReading(const char *name, double value);
    // The player waits for data: once the item has played, the line does not carry its variant.
    void onStarved();
    // The item ends: nothing more is adapted, read or measured for it.
    void end();
    // The reading and measure under way are dropped.
    void drop();

    // The picture height of the variant playing ("480p"); empty unless several variants play.
    QString variant() const { return m_variant; }
    // The video track to show again: that of the variant playing, or libmpv's choice.
    QByteArray videoTrack() const;
    // Where libmpv starts a master playlist ("hls-bitrate"): the best variant the line sustained
    // when last measured by any player, or the lowest.
    static QByteArray startBitrate();
    // A start that failed says the line carries less than was measured: the next starts lowest.
    static void forgetLine();

Q_SIGNALS:
    void variantChanged();

private:
    void sample();
    void probeLine();
    double lineBytesPerSecond() const;
    void adapt(int variant);
    void showVariant(int height);

    std::function<Playback()> m_playback;
    mpv_handle *m_mpv = nullptr;
    quint64 m_generation = 0; // of the item adapted
    AdaptiveQuality m_auto;
    QList<MasterPlaylist::Tracks> m_variantTracks; // per variant of m_auto, in its order
    QTimer *m_sampler;                             // reads the line once a second while m_auto is active
    QElapsedTimer m_steady;                        // the time m_auto decides on
    double m_bytesPerSecond = 0;                   // the latest reading of libmpv's network speed
    MasterPlaylist *m_master;                      // the variants' bitrates
    LineMeter *m_meter;                            // what the line carries, beside libmpv's speed
    QString m_variant;
    // What the line sustained when last measured, by any player: where the next item starts.
    static double s_lineBits;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "AutoVariant.h"

#include "Changed.h"
#include "LineMeter.h"
#include "MpvCalls.h"
#include "PlayerLog.h"
#include "WebAddress.h"

#include <QTimer>
#include <QUrl>

#include <mpv/client.h>

#include <algorithm>

namespace {
constexpr int lineReadingMs = 1'000;
// The line is measured again this often while a higher variant may fit; a measure counts this long.
constexpr qint64 probeEveryMs = 10'000;
constexpr qint64 probeLastsMs = 15'000;
} // namespace

double AutoVariant::s_lineBits = 0;

AutoVariant::AutoVariant(std::function<Playback()> playback, QObject *parent)
    : QObject(parent),
      m_playback(std::move(playback)),
      m_sampler(new QTimer(this)),
      m_master(new MasterPlaylist(this)),
      m_meter(new LineMeter(this))
{
    m_sampler->setInterval(lineReadingMs);
    connect(m_sampler, &QTimer::timeout, this, &AutoVariant::sample);
    m_steady.start();
}

void AutoVariant::check(const QByteArray &url, const QByteArray &referer, std::function<void(QString)> checked)
{
    m_master->check(url, referer, std::move(checked));
}

// A master playlist of several variants shows one video track per variant, in the playlist's
// order (and, when each variant carries its own sound, one audio track per variant).
void AutoVariant::onTracks(const mpv_node &list, quint64 generation)
{
    if (list.format != MPV_FORMAT_NODE_ARRAY)
        return;
    QList<qint64> videos, audios;
    QList<int> heights;
    qint64 chosen = 0;
    int chosenHeight = 0;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node &track = list.u.list->values[i];
        const mpv_node *type = MpvCalls::entry(track, "type");
        if (!type || type->format != MPV_FORMAT_STRING)
            continue;
        const qint64 id = MpvCalls::integer(MpvCalls::entry(track, "id"));
        if (qstrcmp(type->u.string, "audio") == 0)
            audios.append(id);
        if (qstrcmp(type->u.string, "video") != 0)
            continue;
        videos.append(id);
        heights.append(int(MpvCalls::integer(MpvCalls::entry(track, "demux-h"))));
        const mpv_node *selected = MpvCalls::entry(track, "selected");
        if (selected && selected->format == MPV_FORMAT_FLAG && selected->u.flag) {
            chosen = id;
            chosenHeight = heights.back();
        }
    }
    if (videos.size() < 2 || !chosen)
        return;
    showVariant(chosenHeight);
    MasterPlaylist::Listed listed{{}, heights, chosen};
    for (qsizetype i = 0; i < videos.size(); ++i)
        listed.tracks.append({videos[i], audios.size() == videos.size() ? audios[i] : 0});
    std::optional<MasterPlaylist::Found> found = m_master->match(listed);
    if (!found)
        return;
    m_generation = generation;
    m_variantTracks = std::move(found->tracks);
    m_auto.begin(found->variants, found->playing, m_steady.elapsed());
    m_sampler->start();
}

// Once a second: libmpv's network speed and the media buffered ahead (answered in this order).
void AutoVariant::sample()
{
    if (!m_mpv || !m_auto.active())
        return;
    m_bytesPerSecond = 0;
    mpv_get_property_async(m_mpv, m_generation, "cache-speed", MPV_FORMAT_INT64);
    mpv_get_property_async(m_mpv, m_generation, "demuxer-cache-duration", MPV_FORMAT_DOUBLE);
    // Still waiting for data since the last switch: lower again.
    onStarved();
    probeLine();
}

void AutoVariant::onStarved()
{
    const Playback now = m_playback();
    if (now.starved && !now.paused && now.shown)
        adapt(m_auto.stalled(m_steady.elapsed()));
}

// While a higher variant may fit and the picture plays, one of its segments measures the line.
void AutoVariant::probeLine()
{
    const Playback now = m_playback();
    const int up = m_auto.playing() + 1;
    if (!now.shown || now.starved || up >= m_auto.variants().size() || m_meter->probing())
        return;
    const qint64 age = m_meter->ageMs();
    if (age >= 0 && age < probeEveryMs)
        return;
    const QUrl playlist = QUrl(QString::fromUtf8(now.url)).resolved(QUrl(QString::fromUtf8(m_auto.variants()[up].uri)));
    if (playlist.isValid() && isWebAddress(playlist))
        m_meter->probe(playlist, now.referer);
}

// libmpv's speed is only what it fetched, which at a live edge is what plays; the meter's recent
// measure says what the line carries. Either is at most the line's speed: the higher one counts.
double AutoVariant::lineBytesPerSecond() const
{
    const qint64 age = m_meter->ageMs();
    return std::max(m_bytesPerSecond, age >= 0 && age < probeLastsMs ? m_meter->bytesPerSecond() : 0.0);
}

void AutoVariant::onReading(const char *name, double value)
{
    if (qstrcmp(name, "cache-speed") == 0) {
        m_bytesPerSecond = value;
        return;
    }
    m_auto.setLive(m_playback().live);
    adapt(m_auto.reading(m_steady.elapsed(), lineBytesPerSecond(), value));
    if (m_auto.throughput() > 0)
        s_lineBits = m_auto.throughput();
}

// Plays another variant in place: libmpv switches tracks without reloading the item.
void AutoVariant::adapt(int variant)
{
    if (variant < 0 || variant >= m_variantTracks.size() || !m_mpv)
        return;
    const MasterPlaylist::Tracks &tracks = m_variantTracks[variant];
    const AdaptiveQuality::Variant &chosen = m_auto.variants()[variant];
    qCInfo(lcPlayer) << "Auto: variant of" << chosen.bitsPerSecond / 1000 << "kbit/s," << chosen.height
                     << "lines; the line carries" << qint64(m_auto.throughput() / 1000) << "kbit/s";
    if (!m_playback().pictureAway) // the picture comes back on this variant
        MpvCalls::setText(m_mpv, 0, "vid", QByteArray::number(tracks.video).constData());
    if (tracks.audio)
        MpvCalls::setText(m_mpv, 0, "aid", QByteArray::number(tracks.audio).constData());
    showVariant(chosen.height);
}

void AutoVariant::showVariant(int height)
{
    change(this, m_variant, height > 0 ? QString::number(height) + u'p' : QString(), &AutoVariant::variantChanged);
}

void AutoVariant::end()
{
    m_sampler->stop();
    m_auto.end();
    m_variantTracks.clear();
    drop();
    showVariant(0);
}

void AutoVariant::drop()
{
    m_master->drop();
    m_meter->drop();
}

QByteArray AutoVariant::videoTrack() const
{
    return m_auto.active() ? QByteArray::number(m_variantTracks[m_auto.playing()].video) : "auto";
}

// Of a master playlist, libmpv starts on the best variant at most this many bits a second, or on
// the lowest while the line is unknown.
QByteArray AutoVariant::startBitrate()
{
    return s_lineBits > 0 ? QByteArray::number(qint64(s_lineBits / AdaptiveQuality::headroom)) : "min";
}

void AutoVariant::forgetLine()
{
    s_lineBits = 0;
}

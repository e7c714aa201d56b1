// SPDX-License-Identifier: GPL-3.0-or-later
#include "Media.h"

#include "DevService.h"
#include "RecordedRequest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The live qualities: the key of the stream answer, the folder the build made.
struct Quality
{
    QString key, folder;
};
// The folder name does three jobs: part of the address, folder on disk, and the quality that
// entitled() checks.
const Quality qualities[] = {{u"url"_s, u"hd"_s}, {u"url_mid"_s, u"hd_mid"_s}, {u"url_eco"_s, u"480"_s}};

const QByteArray playlistType = "application/vnd.apple.mpegurl";

QString freshNonce()
{
    // Nothing stores the value: master() and playlist() ask only for an "n" that is not empty,
    // which is why the fixed "demo" of the live state works too.
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

QString query(const RecordedRequest &request, const QString &name)
{
    // Percent escapes are kept, so that master() can write the value back into an address as it
    // came. A missing name gives an empty string.
    return QUrlQuery(request.query).queryItemValue(name, QUrl::FullyEncoded);
}

Reply forbidden()
{
    return Reply::error(403, u"forbidden"_s, u"media needs the member's session and the program's headers"_s);
}

Reply notFromLivePage()
{
    return Reply::error(403, u"forbidden"_s,
                        u"the live stream is played from the live page: Referer ORIGIN/live.php, a signed address"_s);
}

Reply vipOnly()
{
    return Reply::error(403, u"vip_only"_s, u"the HD qualities are for VIP members"_s);
}

Reply notMade(const QString &why)
{
    return Reply::error(404, u"not_found"_s, why + u" (the build's velmora_media target makes the media)"_s);
}

// One "Range: bytes=A-B" (also "A-" and "-N"); a Range that cannot be read is ignored, as HTTP allows.
Reply ranged(const QByteArray &bytes, const QByteArray &range, const QByteArray &type)
{
    const qint64 size = bytes.size();
    const Reply whole = Reply::bytes(bytes, type).withHeader("Accept-Ranges", "bytes");
    const QByteArray spec = range.trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (!spec.startsWith("bytes=") || dash < 0 || spec.contains(','))
        return whole;
    const QByteArray from = spec.mid(6, dash - 6).trimmed(), to = spec.mid(dash + 1).trimmed();
    bool fromOk = true, toOk = true;
    qint64 start = from.toLongLong(&fromOk), end = to.isEmpty() ? size - 1 : to.toLongLong(&toOk);
    if (from.isEmpty()) { // "-N": the last N bytes
        if (to.isEmpty())
            return whole;
        // Of 2000 bytes, "-500" gives 1500 to 1999, and "-5000" starts at 0. The empty first
        // number has failed to parse, hence the flag set by hand below.
        start = std::max<qint64>(0, size - end);
        end = size - 1;
        fromOk = true;
    }
    if (!fromOk || !toOk || start < 0)
        return whole;
    // Comes before the check of the end, which for "bytes=3000-" is 1999 in a 2000-byte file: the
    // other order would take this for an unreadable range and send the whole file.
    if (start >= size)
        return Reply::bytes({}, type, 416).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    if (end < start)
        return whole;
    end = std::min(end, size - 1);
    // Both ends are inclusive, hence the + 1: "bytes=0-99" is 100 bytes, announced as "bytes
    // 0-99/2000".
    return Reply::bytes(bytes.mid(start, end - start + 1), type, 206)
        .withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range",
                    "bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) + '/'
                        + QByteArray::number(size));
}

} // namespace

// One Media object serves all these routes: every handler holds it through the shared pointer, so
// it lives as long as the service keeps one of them. Paths registered with serve() are those that
// fault() can break; the ads, "stream.php" and the control path go straight to route() and keep
// answering during a media fault.
void Media::addRoutes(DevService &service)
{
    // VELMORA_DEV_MEDIA: another folder laid out like the build's (benchmarks bring streams of their own).
    auto media =
        std::make_shared<Media>(service, qEnvironmentVariable("VELMORA_DEV_MEDIA", QStringLiteral(VELMORA_MEDIA_DIR)));
    service.route(u"/sys/stream.php"_s, [media](const RecordedRequest &r) { return media->stream(r); });
    service.route(u"/_dev/media"_s, [media](const RecordedRequest &r) { return media->fault(r); });
    media->serve(u"/sys/hls_master.php"_s, [media](const RecordedRequest &r) { return media->master(r); });
    for (const Quality &q : qualities) {
        const QString dir = u"/live/" + q.folder + u'/';
        media->serve(dir + u"index.m3u8",
                     [media, q](const RecordedRequest &r) { return media->playlist(r, q.folder); });
        media->serve(dir + u"seg.ts", [media, q](const RecordedRequest &r) { return media->segment(r, q.folder); });
    }
    // The last argument leaves the ads open to requests without a session or the program's
    // headers; the replays below need both.
    for (const QString &file : {u"ads/ad5_640.mp4"_s, u"ads/ad5_1280.mp4"_s, u"ads/ad5_1920.mp4"_s,
                                u"ads/ad15_640.mp4"_s, u"ads/ad15_1280.mp4"_s, u"ads/ad15_1920.mp4"_s,
                                u"ads/ad30_640.mp4"_s, u"ads/ad30_1280.mp4"_s, u"ads/ad30_1920.mp4"_s})
        service.route(u"/media/" + file, [media, file](const RecordedRequest &r) { return media->mp4(r, file, true); });
    for (const QString &file : {u"vod/replay20.mp4"_s, u"vod/replay60.mp4"_s, u"vod/replay150.mp4"_s})
        media->serve(u"/media/" + file, [media, file](const RecordedRequest &r) { return media->mp4(r, file, false); });
}

void Media::serve(const QString &path, std::function<Reply(const RecordedRequest &)> handler)
{
    m_service.route(path, std::move(handler));
    m_paths.append(path);
}

Reply Media::fault(const RecordedRequest &request)
{
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
    const QString fault = asked[u"fault"].toString(u"none"_s);
    const int rate = asked[u"rate"].toInt();
    std::optional<Scripted> answer;
    // A named fault wins over the rate, which counts only with "none".
    if (fault == u"dead")
        answer = Scripted::drop();
    else if (fault == u"stall")
        answer = Scripted::delay(600'000);
    else if (fault != u"none" || rate < 0)
        return Reply::error(400, u"bad_fault"_s,
                            u"give \"fault\": \"dead\", \"stall\" or \"none\", and a \"rate\" of 0 or more"_s);
    else if (rate > 0)
        answer = Scripted::capped(rate);
    // The same answer, or its absence, goes to every path, so each call replaces the whole of the
    // last one: a rate given after "dead" brings the media back, slowed.
    for (const QString &path : m_paths)
        m_service.standing(path, answer);
    return Reply::json(QJsonObject{{u"ok"_s, true}});
}

Media::Media(DevService &service, const QString &folder) : m_service(service), m_folder(folder)
{
    // The live stream's age is measured from here; liveEdge() turns it into a segment number.
    m_sinceStart.start();
}

bool Media::admitted(const RecordedRequest &request) const
{
    // Any Referer will do here, since mp4() stops at this test; the live handlers go on to
    // fromLivePage() for the exact one.
    return !m_service.sessions().of(request).isEmpty() && !request.header("Referer").isEmpty()
        && request.header("User-Agent").contains("VelmoraApp/") && !request.header("X-VL-App").isEmpty();
}

// A free member is offered the low quality alone, and the others are refused to him as well.
bool Media::entitled(const QString &quality) const
{
    // Read from the live state at each request, so a member steered out of "premium" is refused
    // his next HD segment, not just the next playlist.
    return quality == u"480" || m_service.live().premium();
}

// The live page's media is asked for as the page asks: its exact address as Referer.
bool Media::fromLivePage(const RecordedRequest &request) const
{
    return request.header("Referer") == (m_service.origin() + u"/live.php").toUtf8();
}

Reply Media::stream(const RecordedRequest &request) const
{
    if (m_service.sessions().of(request).isEmpty())
        return Reply::error(401, u"login"_s, u"Connecte-toi pour continuer."_s);
    const QString nonce = freshNonce();
    // One nonce signs every address of the answer, the master's included. The addresses are built
    // directly, so a steered "stream" has no effect here.
    QJsonObject answer = m_service.live().stream(nonce);
    answer.insert(u"ok"_s, true);
    answer.insert(u"master"_s, QString(m_service.origin() + u"/sys/hls_master.php?n=" + nonce));
    return Reply::json(answer);
}

Reply Media::master(const RecordedRequest &request)
{
    if (!admitted(request))
        return forbidden();
    if (!fromLivePage(request) || query(request, u"n"_s).isEmpty())
        return notFromLivePage();
    QFile f(m_folder + u"/live/master.m3u8");
    if (!f.open(QIODevice::ReadOnly))
        return notMade(f.fileName() + u": " + f.errorString());
    // ffmpeg names each variant "QUALITY/index.m3u8"; the service hands out signed addresses.
    const QByteArray signature = "?n=" + query(request, u"n"_s).toLatin1();
    QByteArray out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const bool variant = !line.isEmpty() && !line.startsWith('#');
        // A line "480/index.m3u8" becomes "/live/480/index.m3u8?n=ab12"; tags and blank lines pass
        // unchanged.
        out += (variant ? "/live/" + line + signature : line) + '\n';
    }
    return Reply::bytes(out.trimmed() + '\n', playlistType);
}

const LiveLoop *Media::loop(const QString &quality, QString *error)
{
    LiveLoop &loop = m_loops[quality];
    // Loaded on first use. A failed load keeps nothing, so the entry stays empty and the next
    // request tries again: media built meanwhile appear without a restart.
    if (loop.isEmpty() && !loop.load(m_folder + u"/live/" + quality, error))
        return nullptr;
    return &loop;
}

// The stream has been going for the longest window already, so that any window is full at once.
qint64 Media::liveEdge(const LiveLoop &loop) const
{
    // The edge starts at 1799, so segments 0 to 1799 fill the longest window from the first
    // request. With 2000 ms segments it is 1804 after 10 seconds, and a window of 6 then lists
    // 1799 to 1804.
    return LiveState::maxWindow - 1 + m_sinceStart.elapsed() / loop.segmentMs();
}

Reply Media::playlist(const RecordedRequest &request, const QString &quality)
{
    if (!admitted(request))
        return forbidden();
    if (!fromLivePage(request) || query(request, u"n"_s).isEmpty())
        return notFromLivePage();
    if (!entitled(quality))
        return vipOnly();
    QString error;
    const LiveLoop *live = loop(quality, &error);
    if (!live)
        return notMade(error);
    return Reply::bytes(live->playlist(liveEdge(*live), m_service.live().window()), playlistType);
}

Reply Media::segment(const RecordedRequest &request, const QString &quality)
{
    if (!admitted(request))
        return forbidden();
    // No "n" is asked for here, unlike in playlist(): the playlist names its segments
    // "seg.ts?s=N", without one.
    if (!fromLivePage(request))
        return notFromLivePage();
    if (!entitled(quality))
        return vipOnly();
    QString error;
    const LiveLoop *live = loop(quality, &error);
    if (!live)
        return notMade(error);
    bool isNumber = false;
    const qint64 sequence = query(request, u"s"_s).toLongLong(&isNumber);
    // Of the valid numbers only those still to come are refused. A segment that has left the
    // playlist's window is served all the same, down to number 0, so a player that lags can still
    // fetch it.
    if (!isNumber || sequence < 0 || sequence > liveEdge(*live))
        return Reply::error(404, u"not_found"_s, u"no such segment"_s);
    return Reply::bytes(live->segment(sequence), "video/mp2t");
}

Reply Media::mp4(const RecordedRequest &request, const QString &file, bool open)
{
    if (!open && !admitted(request))
        return forbidden();
    // The name comes from the fixed lists in addRoutes(). A file is read once and kept whole in
    // memory, so a later change on disk is not seen; a file that cannot be opened is not
    // remembered and may still be made later.
    auto cached = m_files.find(file);
    if (cached == m_files.end()) {
        QFile f(m_folder + u'/' + file);
        if (!f.open(QIODevice::ReadOnly))
            return notMade(f.fileName() + u": " + f.errorString());
        cached = m_files.insert(file, f.readAll());
    }
    return ranged(*cached, request.header("Range"), "video/mp4");
}

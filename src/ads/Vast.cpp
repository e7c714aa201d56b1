// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vast.h"

#include "AdSession.h"
#include "Clock.h"
#include "PercentEncode.h"
#include "ReplyEnd.h"
#include "WebAddress.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using RE = QRegularExpression;
constexpr RE::PatternOptions caseless = RE::CaseInsensitiveOption | RE::DotMatchesEverythingOption;
// Texts reach the patterns checked once (see elementMatches), not once per attempt.
constexpr RE::MatchOptions unchecked = RE::DontCheckSubjectStringMatchOption;

// The reader's patterns. The first "\s+" of the tracking pattern is possessive: the white space
// after "<Tracking" cannot begin "event", so it matches the same, but a long run of spaces no
// longer makes PCRE2 try every way of sharing it with "[^>]*" (quadratic).
const QString adPattern = uR"x(<Ad[\s>].*?</Ad>)x"_s;
const QString mediaFilePattern = uR"x(<MediaFile[\s>].*?</MediaFile>)x"_s;
const QString trackingPattern = uR"x(<Tracking\s++[^>]*event\s*=\s*["']([^"']+)["'][^>]*>(.*?)</Tracking>)x"_s;

const RE &wrapper()
{
    static const RE re(uR"x(<Wrapper[\s>])x"_s, caseless);
    return re;
}

const RE &vpaid()
{
    static const RE re(uR"x(apiFramework\s*=\s*["']VPAID["'])x"_s, caseless);
    return re;
}

const RE &mp4()
{
    static const RE re(uR"x(type\s*=\s*["']video/mp4["'])x"_s, caseless);
    return re;
}

const RE &durationPattern()
{
    static const RE re(uR"x(<Duration>\s*([^<]+?)\s*</Duration>)x"_s, caseless);
    return re;
}

const RE &skipPattern()
{
    static const RE re(uR"x(<Linear\s[^>]*skipoffset\s*=\s*["']([^"']+)["'])x"_s, caseless);
    return re;
}

// Patterns made from element names, compiled once per thread.
RE compiled(const QString &pattern)
{
    thread_local QHash<QString, RE> cache;
    auto it = cache.constFind(pattern);
    if (it == cache.constEnd())
        it = cache.insert(pattern, RE(pattern, caseless));
    return *it;
}

QStringList groups(const QRegularExpressionMatch &m)
{
    QStringList out;
    for (int i = 0; i <= m.regularExpression().captureCount(); ++i)
        out.append(m.captured(i));
    return out;
}

std::optional<QString> firstGroup(const RE &pattern, const QString &text)
{
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() ? std::optional(m.captured(1)) : std::nullopt;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'-';
    });
}

qsizetype lastStart(const RE &pattern, const QString &text)
{
    qsizetype last = -1;
    for (auto it = pattern.globalMatch(text, 0, RE::NormalMatch, unchecked); it.hasNext();)
        last = it.next().capturedStart();
    return last;
}

// The matches of an element's pattern ("<Name ...>...</Name>"), the same as a global search but
// without its quadratic cost on hostile documents: once a closing tag is missing, PCRE2 retries
// every later "<Name" to the end of the text (minutes for a megabyte of unclosed tags). Here the
// pattern is tried, anchored, only at opening tags that still have a closing tag after them (and
// a ">" before it, when the pattern needs its opening tag closed: `tagEnds`). A failed try moves
// on past the next ">": an opening tag before it sees the same text beyond that ">" and a subset
// of the same attributes, so it fails as well.
QList<QStringList> elementMatches(const QString &name, const QString &pattern, bool tagEnds, const QString &text)
{
    if (!isPlainName(name))
        return Vast::matches(compiled(pattern), text);
    // Anchored at the offset by \G rather than by a match option, which PCRE2's JIT cannot run.
    const RE element = compiled(u"\\G(?:" + pattern + u')');
    const RE opening = compiled(u'<' + name + uR"x([\s>])x"_s);
    QList<QStringList> out;
    if (!element.isValid() || !QStringView(text).isValidUtf16())
        return out;
    const qsizetype close = lastStart(compiled(u"</" + name + u'>'), text);
    const qsizetype limit = tagEnds && close > 0 ? QStringView(text).first(close).lastIndexOf(u'>') : close;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = opening.match(text, from, RE::NormalMatch, unchecked).capturedStart();
        if (start < 0 || start >= limit)
            return out;
        const QRegularExpressionMatch m = element.match(text, start, RE::NormalMatch, unchecked);
        if (m.hasMatch()) {
            out.append(groups(m));
            from = m.capturedEnd();
        } else {
            from = text.indexOf(u'>', start) + 1;
            if (from == 0)
                return out;
        }
    }
}

bool playable(const QString &file)
{
    return !vpaid().match(file).hasMatch() && mp4().match(file).hasMatch();
}

bool usable(const QString &ad)
{
    const QStringList files = Vast::files(ad);
    return wrapper().match(ad).hasMatch() || std::any_of(files.cbegin(), files.cend(), playable);
}

// Wrappers usually give no duration: they come last when the shortest ad is wanted.
double length(const QString &ad)
{
    return Vast::hms(firstGroup(durationPattern(), ad)).value_or(1e9);
}

// Digits read as a number; past the double range they read as infinity.
double number(QStringView digits)
{
    return digits.toDouble();
}

// A plain decimal number ("25", "12.5"). Surrounding spaces do not read, nor do "inf" and
// "nan": a skip offset must stay a number of seconds.
std::optional<double> decimal(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || text != text.trimmed())
        return std::nullopt;
    return value;
}

// In one pass, so that "&amp;lt;" stays the text "&lt;" as XML means it.
QString decodeEntities(QStringView text)
{
    static constexpr std::array<std::pair<QStringView, char16_t>, 5> entities{
        {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&#39;", u'\''}}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = text.sliced(i);
        const auto entity = rest.front() != u'&'
            ? entities.cend()
            : std::find_if(entities.cbegin(), entities.cend(),
                           [rest](const auto &e) { return rest.startsWith(e.first); });
        if (entity == entities.cend()) {
            out.append(text[i++]);
            continue;
        }
        out.append(QChar(entity->second));
        i += entity->first.size();
    }
    return out;
}

QStringView trimSpacesAndTabs(QStringView text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

QString mediaUrl(QString file)
{
    static const RE openTag(uR"x(^<MediaFile[^>]*>)x"_s, RE::DotMatchesEverythingOption);
    static const RE closeTag(uR"x(</MediaFile>$)x"_s, RE::DotMatchesEverythingOption);
    return Vast::clean(file.remove(openTag).remove(closeTag));
}

double width(const QString &file)
{
    static const RE re(uR"x(width\s*=\s*["'](\d+)["'])x"_s, caseless);
    return number(firstGroup(re, file).value_or(u"0"_s));
}

QString timestamp()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs(), Qt::UTC).toString(Qt::ISODate);
}

std::optional<QString> utf8(const QByteArray &body)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

Vast::Step failed(VastAd &ad, const QString &code)
{
    Vast::ping(ad.errors, code);
    return {};
}

// The first addresses of one document's kind, as many as the bounds leave room for.
void append(QStringList &chain, const QStringList &found)
{
    const qsizetype room = std::min(Vast::maxAddressesPerDocument, Vast::maxAddressesPerChain - chain.size());
    chain += found.first(std::clamp<qsizetype>(room, 0, found.size()));
}

void gather(const QString &picked, VastAd &ad)
{
    append(ad.impressions, Vast::all(picked, u"Impression"_s));
    append(ad.errors, Vast::all(picked, u"Error"_s));
    append(ad.clickTracking, Vast::all(picked, u"ClickTracking"_s));
    QMap<QString, QStringList> tracking;
    for (const QStringList &m : elementMatches(u"Tracking"_s, trackingPattern, true, picked)) {
        const QString url = Vast::clean(m.at(2));
        if (!url.isEmpty() && (tracking.contains(m.at(1)) || tracking.size() < Vast::maxTrackingEvents))
            tracking[m.at(1)].append(url);
    }
    for (auto it = tracking.cbegin(); it != tracking.cend(); ++it) {
        if (ad.tracking.contains(it.key()) || ad.tracking.size() < Vast::maxTrackingEvents)
            append(ad.tracking[it.key()], *it);
    }
}

void readLinear(const QString &picked, VastAd &ad)
{
    const std::optional<double> duration = Vast::hms(firstGroup(durationPattern(), picked));
    ad.duration = duration && *duration < 1e9 ? *duration : 30.0;
    if (const std::optional<QString> skip = firstGroup(skipPattern(), picked)) {
        if (skip->endsWith(u'%'))
            ad.skipOffset = ad.duration * decimal(skip->chopped(1)).value_or(0) / 100;
        else
            ad.skipOffset = Vast::hms(skip);
    }
    const QStringList clickThrough = Vast::all(picked, u"ClickThrough"_s);
    ad.clickThrough = clickThrough.isEmpty() ? QString() : clickThrough.front();
}

// Reads one fetched document into the ad: the next document to fetch, or absent when the chain
// ends here (with a playable ad or not).
std::optional<QString> follow(const std::optional<QByteArray> &body, VastAd &ad, bool preferShort)
{
    const std::optional<QString> text = body ? utf8(*body) : std::nullopt;
    if (!text || text->isEmpty()) {
        Vast::ping(ad.errors, u"301"_s);
        return std::nullopt;
    }
    const Vast::Step step = Vast::parse(*text, ad, preferShort);
    return step.done ? std::nullopt : step.next;
}

} // namespace

QCoro::Task<std::optional<VastAd>> Vast::load(QString tag, bool preferShort, Tasks::Token token)
{
    // Every variable lives outside the loop, and the awaited call takes no temporary: GCC 12
    // destroys such objects twice in a coroutine's loop.
    VastAd ad;
    std::optional<QString> next = std::move(tag);
    QString address;
    std::optional<QByteArray> body;
    for (int depth = 0; next && depth <= maxWrappers; ++depth) {
        address = macro(*next);
        body = co_await get(address, token);
        if (!token.live())
            co_return std::nullopt;
        next = follow(body, ad, preferShort);
    }
    // Past the last wrapper allowed, `next` is still there and the ad has no media: the chain
    // ends silently, as one without a next address does.
    co_return ad.mediaUrl.isEmpty() ? std::nullopt : std::optional(ad);
}

QCoro::Task<std::optional<QByteArray>> Vast::get(QString url, Tasks::Token token)
{
    QNetworkReply *reply = token.live() ? AdSession::instance().get(url) : nullptr;
    if (!reply)
        co_return std::nullopt;
    co_await replyEnd(reply, token);
    if (!token.live() || !AdSession::answered(reply))
        co_return std::nullopt;
    co_return reply->readAll();
}

Vast::Step Vast::parse(const QString &text, VastAd &ad, bool preferShort)
{
    const std::optional<QString> picked = pick(text, preferShort);
    if (!picked)
        return failed(ad, u"303"_s);
    gather(*picked, ad);
    if (wrapper().match(*picked).hasMatch()) {
        const QStringList next = all(*picked, u"VASTAdTagURI"_s);
        return {false, next.isEmpty() ? std::nullopt : std::optional(next.front())};
    }
    ad.mediaUrl = bestMedia(*picked);
    if (ad.mediaUrl.isEmpty())
        return failed(ad, u"403"_s);
    readLinear(*picked, ad);
    return {};
}

std::optional<QString> Vast::pick(const QString &text, bool preferShort)
{
    QStringList ads;
    for (const QStringList &m : elementMatches(u"Ad"_s, adPattern, false, text)) {
        if (usable(m.front()))
            ads.append(m.front());
    }
    if (ads.isEmpty())
        return std::nullopt;
    if (!preferShort)
        return ads.front();
    QList<double> lengths;
    std::transform(ads.cbegin(), ads.cend(), std::back_inserter(lengths), length);
    // The first of equal lengths wins.
    return ads.at(std::min_element(lengths.cbegin(), lengths.cend()) - lengths.cbegin());
}

QString Vast::bestMedia(const QString &ad)
{
    double bestScore = std::numeric_limits<double>::lowest();
    QString best;
    for (const QString &file : files(ad)) {
        if (!playable(file))
            continue;
        const QString url = mediaUrl(file);
        if (!isWebAddress(QUrl(url)))
            continue;
        const double score = -std::abs(width(file) - 1280);
        if (score > bestScore) {
            bestScore = score;
            best = url;
        }
    }
    return best;
}

QStringList Vast::files(const QString &text)
{
    QStringList out;
    for (const QStringList &m : elementMatches(u"MediaFile"_s, mediaFilePattern, false, text))
        out.append(m.front());
    return out;
}

QStringList Vast::all(const QString &text, const QString &name)
{
    const QString pattern = u'<' + name + uR"x((?:\s[^>]*)?>(.*?)</)x"_s + name + u'>';
    QStringList out;
    for (const QStringList &m : elementMatches(name, pattern, true, text)) {
        QString value = clean(m.at(1));
        if (!value.isEmpty())
            out.append(std::move(value));
    }
    return out;
}

QList<QStringList> Vast::matches(const QRegularExpression &pattern, const QString &text)
{
    QList<QStringList> out;
    if (!pattern.isValid())
        return out;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        out.append(groups(it.next()));
    return out;
}

QString Vast::clean(const QString &text)
{
    static const RE cdata(uR"x(<!\[CDATA\[(.*?)\]\]>)x"_s, caseless);
    const QRegularExpressionMatch m = cdata.match(text);
    return decodeEntities((m.hasMatch() ? m.capturedView(1) : QStringView(text)).trimmed());
}

std::optional<double> Vast::hms(const std::optional<QString> &text)
{
    static const RE clock(uR"x(^(\d+):(\d+):(\d+(?:\.\d+)?)$)x"_s, caseless);
    if (!text)
        return std::nullopt;
    const QRegularExpressionMatch m = clock.match(trimSpacesAndTabs(*text));
    if (!m.hasMatch())
        return std::nullopt;
    return number(m.capturedView(1)) * 3600 + number(m.capturedView(2)) * 60 + number(m.capturedView(3));
}

QString Vast::macro(QString url, const std::optional<QString> &code)
{
    for (const QString &buster : {u"[CACHEBUSTING]"_s, u"%%CACHEBUSTER%%"_s, u"[CACHEBUSTER]"_s})
        url.replace(buster, QString::number(QRandomGenerator::global()->bounded(100'000'000)));
    url.replace(u"[TIMESTAMP]"_s, percentEncode(timestamp()));
    if (code)
        url.replace(u"[ERRORCODE]"_s, *code);
    return url;
}

void Vast::ping(const std::optional<QStringList> &urls, const std::optional<QString> &code)
{
    for (const QString &url : urls.value_or(QStringList()))
        AdSession::instance().ping(macro(url, code));
}

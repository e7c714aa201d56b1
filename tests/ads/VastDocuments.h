// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small VAST documents for the reader's tests.

#include <QString>

namespace VastDocuments {

using namespace Qt::StringLiterals;

inline const QString cdn = u"http://cdn.example/"_s;

inline QString vast(const QString &ads)
{
    return u"<VAST version=\"3.0\">" + ads + u"</VAST>";
}

// An inline ad whose <Linear> holds `linear`; `extra` goes into <InLine>.
inline QString inlineAd(const QString &id, const QString &linear, const QString &linearAttributes = {},
                        const QString &extra = {})
{
    return u"<Ad id=\"%1\"><InLine>%4<Creatives><Creative><Linear%3>%2</Linear></Creative></Creatives></InLine></Ad>"_s
        .arg(id, linear, linearAttributes, extra);
}

inline QString wrapperAd(const QString &id, const QString &inside)
{
    return u"<Ad id=\"%1\"><Wrapper>%2</Wrapper></Ad>"_s.arg(id, inside);
}

inline QString mediaFile(const QString &attributes, const QString &url)
{
    return u"<MediaFile delivery=\"progressive\" " + attributes + u'>' + url + u"</MediaFile>";
}

inline QString mp4(int width, const QString &url)
{
    return mediaFile(u"type=\"video/mp4\" width=\"%1\""_s.arg(width), url);
}

inline QString duration(const QString &clock)
{
    return u"<Duration>" + clock + u"</Duration>";
}

// A playable ad of the given duration.
inline QString timedAd(const QString &id, const QString &clock)
{
    return inlineAd(id, duration(clock) + mp4(1280, cdn + id + u".mp4"));
}

} // namespace VastDocuments

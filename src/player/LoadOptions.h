// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

class QString;

// The options of libmpv's loadfile for one item: every media request of it carries `referer`, the
// program's User-Agent and X-VL-App, and the cookies of `cookiesFile`; it plays from `startAt`
// seconds when that is above 5, else from where the media starts; it keeps at most `backBytes` of
// what was played (negative: libmpv's default); a master playlist starts where "Auto" says, on
// tracks chosen for this item alone.
class LoadOptions
{
public:
    LoadOptions() = delete;

    using List = QList<std::pair<QByteArray, QByteArray>>;
    static List of(const QString &referer, const QString &cookiesFile, double startAt, qint64 backBytes);
};

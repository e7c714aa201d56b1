// SPDX-License-Identifier: GPL-3.0-or-later
// The profile's cookie file, as another run, an older version or a damaged disk may leave it, read
// by the program's cookie store. Besides "no crash, no sanitizer report": the store holds only
// cookies that browsers would take, within its bounds per domain and in all; written back and read
// again, it holds the same cookies.

#include "Check.h"
#include "CookieJar.h"
#include "InputFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>

#include <cstddef>
#include <cstdint>

namespace {

QStringList keys(const QList<QNetworkCookie> &cookies)
{
    QStringList out;
    for (const QNetworkCookie &c : cookies)
        out.append(QString::fromUtf8(c.toRawForm()));
    out.sort();
    return out;
}

void checkBounds(const QList<QNetworkCookie> &cookies)
{
    require(cookies.size() <= 3000, "at most 3000 cookies");
    QHash<QString, int> perDomain;
    for (const QNetworkCookie &c : cookies) {
        require(!c.name().isEmpty() && c.name().size() + c.value().size() <= 4096, "a cookie browsers take");
        require(++perDomain[c.domain().startsWith(u'.') ? c.domain().mid(1) : c.domain()] <= 50,
                "at most 50 cookies a domain");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const InputFile file(u"cookies.txt"_qs);
    if (!file.write(data, size))
        return 0;
    QStringList loaded;
    {
        CookieJar jar(file.path());
        checkBounds(jar.all());
        // A change makes the store write the file: what it read and what it adds.
        QNetworkCookie added("fuzz", "1");
        added.setDomain(u"fuzz.test"_qs);
        added.setPath(u"/"_qs);
        added.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
        jar.insertCookie(added);
        jar.flush();
        checkBounds(jar.all());
        loaded = keys(jar.all());
    }
    const CookieJar again(file.path());
    require(keys(again.all()) == loaded, "the file written reads back as the same cookies",
            loaded.join(u'\n') + u"\n--\n" + keys(again.all()).join(u'\n'));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

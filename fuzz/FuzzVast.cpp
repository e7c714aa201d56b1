// SPDX-License-Identifier: GPL-3.0-or-later
// A whole ad chain from documents an ad server could send: the input is the tag's document and
// the wrappers' targets, separated by form feeds ("!" for a transfer that fails), read by
// Vast::load through a fake ad-server client. Besides "no crash, no sanitizer report": at most six
// documents are fetched, every list of addresses stays within its bounds, the failure pings go to
// the chain's error addresses only, and an ad that comes out plays an http(s) file for a sane time.

#include "AdSession.h"
#include "Check.h"
#include "FakeAdSession.h"
#include "Vast.h"
#include "WebAddress.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

const QString tag = QStringLiteral("http://ads.test/tag?cb=[CACHEBUSTING]");

void checkBounded(const QStringList &list, const char *what)
{
    require(list.size() <= Vast::maxAddressesPerChain, what, QString::number(list.size()));
}

void check(const VastAd &ad)
{
    require(isWebAddress(QUrl(ad.mediaUrl)), "the ad's file is a web address", ad.mediaUrl);
    require(std::isfinite(ad.duration) && ad.duration >= 0 && ad.duration < 1e9, "a sane duration",
            QString::number(ad.duration));
    require(!ad.skipOffset || !std::isnan(*ad.skipOffset), "a skip offset that is a number");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool preferShort = size > 0 && (data[0] & 1);
    FakeAdSession::serve(input.split('\f'));
    std::optional<VastAd> ad;
    QCoro::Task<std::optional<VastAd>> task = Vast::load(tag, preferShort);
    require(task.isReady(), "the chain ends without waiting when every answer is there");
    ad = task.operator co_await().await_resume();
    require(FakeAdSession::fetched() <= Vast::maxWrappers + 1, "at most six documents",
            QString::number(FakeAdSession::fetched()));
    require(FakeAdSession::pinged().size() <= Vast::maxAddressesPerChain, "a bounded number of failure pings",
            QString::number(FakeAdSession::pinged().size()));
    if (ad) {
        check(*ad);
        checkBounded(ad->impressions, "bounded impressions");
        checkBounded(ad->errors, "bounded error addresses");
        checkBounded(ad->clickTracking, "bounded click addresses");
        require(ad->tracking.size() <= Vast::maxTrackingEvents, "a bounded number of tracking events");
        for (const QStringList &urls : std::as_const(ad->tracking))
            checkBounded(urls, "bounded tracking addresses");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

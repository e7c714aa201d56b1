// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

class DevService;
class Recordings;
struct RecordedRequest;

// The replays: the catalogue by programme and month, the entitlement, the free-access steps and the
// open step that hands out a replay's media address.
//
//   GET  /api/v1/replays.php?p=KEY&mois=YM  the catalogue ("programs", "program", "months", "month",
//                                           "quota" for members with an allowance, "items")
//   GET  /api/v1/replays.php?peek=1         the entitlement: "premium" and the "ads" object
//   POST /sys/replay_access.php?a=start     form a=start: "granted" and "remaining" (seconds to wait)
//   POST /sys/replay_access.php?a=claim     form a=claim: the access, once the wait is over
//   GET  /sys/vod_open.php?v=VID            "src" (a path of the service), "tier", "remaining"
//
// Every one needs the member's session (401 "member_required"). The open step needs the Referer of
// the replays page and, for a member who is not VIP, an access that start granted or claim gave
// ("wait_required"); one access opens one replay. Recordings open without access. An item that
// is gone answers "unavailable", one still in preparation "preparing", one not yet free
// "not_public_yet" (VIP excepted), an unknown one "unknown". Start answers "daily_limit" once the
// free replays of the day are spent. An episode opened with an access stays granted for the rest of
// the day, as the service counts episodes: start (form field v) grants it at once, even past the
// allowance, and open neither needs an access for it nor spends another free replay.
//
// Steered with POST /_dev/replays, a JSON object whose keys set:
//   "premium" (flag), "ads" (the entitlement's object; null drops it), "wait" (seconds that start
//   asks to wait, fractions kept; 0 grants at once), "left" (free replays left today; null: the
//   service reports no allowance), "limit", "src" (what open answers instead of the media address:
//   "" for the refusal of a further device), "tier" ("hd", "sd"…), "refuse" ({"peek"|"start"|
//   "open": CODE}: that step answers 403 CODE until set to ""), "size" (N: one programme of N
//   ready items, for benchmarks; 0 back to the demo), "reset" (true: the demo again).
class Replays
{
public:
    Replays(DevService &service, const Recordings &recordings);

    void addRoutes();
    void reset();

private:
    Reply catalogue(const RecordedRequest &request) const;
    Reply entitlement() const;
    Reply access(const RecordedRequest &request);
    Reply open(const RecordedRequest &request);
    Reply steer(const RecordedRequest &request);
    QJsonObject item(const QString &vid) const;
    QJsonObject demoAds() const;
    // The answer of a refused step, or nothing when the step is not steered to refuse.
    std::optional<Reply> refusal(const QString &step) const;
    bool grantedToday(const QString &vid) const;

    DevService &m_service;
    const Recordings &m_recordings;
    bool m_premium = false;
    std::optional<QJsonValue> m_ads; // none: the demo's (its tags need the port)
    double m_wait = 0;
    QJsonValue m_left; // a number, or null: no allowance
    int m_limit = 0;
    std::optional<QString> m_src;
    QString m_tier;
    QHash<QString, QString> m_refuse; // step -> code
    int m_size = 0;
    bool m_access = false;                   // granted by start or claim, spent by open
    QHash<QString, QDate> m_granted;         // episode -> the day an access opened it
    QHash<QByteArray, QString> m_lastOpened; // session -> the episode it opened last
};

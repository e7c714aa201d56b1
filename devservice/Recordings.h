// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class DevService;
struct RecordedRequest;

// The recordings of the live stream (/api/v1/recordings.php). GET answers "enabled", "quota"
// ({"remaining","quota"}: places left and in all), "mine" (the member's recordings: "id", "label",
// "status", "start_ts", "end_ts", "vod_id"), "recoverable", "catchup" ({"remaining"}) and "slots"
// (45 two-hour slots from the next whole hour: "label", "program", "scene", "start_ts", "end_ts").
// A JSON POST acts: {"action":"book", "program", "start_ts", "end_ts" (whole numbers, else 400
// "bad_request"), "label", "scene"} takes a place ("quota_full" when none is left; 409
// "already_booked" for a slot the member already has);
// {"action":"cancel","job_id"} gives it back; {"action":"recover","job_id"} moves a recoverable
// recording into "mine", ready ("catchup_limit" when none is left). Each answers a "message".
//
// The demo: five recordings of the member (ready, scheduled, recording, processing, and a failed
// one that the program leaves out), two recoverable ones, 3 places of 5, 2 recoveries left.
//
// Steered with POST /_dev/recordings, a JSON object whose keys set: "enabled" (flag), "quota" (the
// object as answered; null leaves it out), "slots" (how many), "advance" (true: every recording of
// the member moves one state on: scheduled, recording, processing, ready, which gets its "vod_id"),
// "refuse" (every action answers 403 with this code and a message until set to ""), "reset" (true).
class Recordings
{
public:
    explicit Recordings(DevService &service);

    void addRoutes();
    void reset();

    // The media file of a ready recording's "vod_id"; empty for anything else.
    QString mediaOf(const QString &vid) const;

private:
    Reply answer(const RecordedRequest &request);
    Reply act(const QJsonObject &body);
    Reply book(const QJsonObject &body);
    Reply cancel(const QString &job);
    Reply recover(const QString &job);
    Reply steer(const RecordedRequest &request);
    void advance();

    DevService &m_service;
    bool m_enabled = true;
    QJsonValue m_quota;
    int m_slots = 0;
    QJsonArray m_mine;
    QJsonArray m_recoverable;
    int m_catchup = 0;
    int m_nextJob = 0;
    QString m_refuse;
};

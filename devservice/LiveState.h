// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

#include <QJsonObject>

#include <algorithm>
#include <optional>

class DevService;
struct RecordedRequest;

// The live page's state as the service tells it (/api/v1/live.php), with what moves it: the gate
// grant, the viewers ping (refused with 403 unless asked as the live page asks), the free-second
// ticks that spend the member's quota, and a queue whose position moves up at each request. Tests
// and demos steer it with POST /_dev/live: the keys of the JSON object given replace those of the
// answer ("state", "ads", "stream"…), and four keys act:
// "free_seconds" sets the quota left, "refuse" makes the request fail with that code
// ("too_many_devices"; "" stops), "window" sets how many segments the live media playlists list
// (1 to maxWindow; 6 in the demo, or a VIP's window when one is set), "reset" (true) goes back to
// the demo.
//
// The demo: the house programme on its two antennas and a second channel, a pre-roll of one ad,
// mid-rolls every 10 minutes, 5 free minutes. Its member is free ("premium" false): the stream
// offers the low quality alone, "url" and "url_eco" the same 480p address and no "url_mid"; steered
// to "premium": true, the three qualities. A steered "stream" is answered as given.
class LiveState
{
public:
    static constexpr int demoWindow = 6;
    static constexpr int maxWindow = 1800; // an hour of 2-second segments

    explicit LiveState(DevService &service);

    void addRoutes();
    void reset();
    // Whether the member may have the high qualities (a VIP), as the state says.
    bool premium() const { return m_state.value(u"premium").toBool(); }
    // The stream addresses of a member, signed with `nonce`: every quality for a VIP, 480p alone else.
    QJsonObject stream(const QString &nonce) const;
    // Segments in a live media playlist: as steered, else the demo's for the member.
    int window() const { return m_window.value_or(premium() ? m_vipWindow : demoWindow); }
    // A VIP's window while none is steered (1 to maxWindow), kept across resets: the demo program
    // gives a VIP half an hour to rewind.
    void setVipWindow(int segments) { m_vipWindow = std::clamp(segments, 1, maxWindow); }

private:
    Reply state(const RecordedRequest &request);
    Reply tick(const RecordedRequest &request);
    Reply grant();
    Reply viewers(const RecordedRequest &request) const;
    Reply steer(const RecordedRequest &request);
    QJsonObject answer(const QString &chan, const QString &sa);
    QJsonObject demo() const;
    // The steered state, the demo until steered (made on first use: its addresses need the port).
    QJsonObject &current();
    // The state as the member receives it: the stream cut down to what a free member gets.
    QJsonObject offered(QJsonObject st) const;

    DevService &m_service;
    QJsonObject m_state; // empty: the demo
    qint64 m_freeLeft = 0;
    QString m_refuse;
    bool m_streamSteered = false;
    std::optional<int> m_window; // the steered window
    int m_vipWindow = demoWindow;
};

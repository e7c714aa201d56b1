// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live model against the development service's live state, with the real player (no picture,
// no sound) and the program's clock stepped by hand.

#include "Clock.h"
#include "LiveModel.h"
#include "ReplyLimits.h"
#include "ServiceFixture.h"
#include "Site.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace LiveTesting {
inline const QString live = u"/api/v1/live.php"_s;

inline void advance(qint64 ms)
{
    Clock::instance().advance(ms);
}

// True once the model waits on its clock and no call is under way (a call's deadline sleeps on the
// same clock, and stepping to it would end the call).
inline bool waitsOnItsOwn()
{
    return Clock::instance().nextWakeMs() >= 0 && ReplyLimits::underWay() == 0;
}

// Steps the clock to the end of the model's next wait.
inline void toNextWait()
{
    QTRY_VERIFY(waitsOnItsOwn());
    advance(Clock::instance().nextWakeMs() - Clock::instance().nowMs());
}
} // namespace LiveTesting

class LiveFixture : public ServiceFixture
{
protected:
    // Replaces keys of the service's live state (see the development service's LiveState).
    void steer(const QByteArray &json) { control(u"/_dev/live"_s, json); }
    // Returns once the service has answered a request that it got after every earlier one and
    // delayed by `ms` more than any of them: what they caused in the client has happened.
    void settle(int ms)
    {
        service().script(u"/api/v1/me.php"_s, {Scripted::delay(ms)});
        QCoro::waitFor(Site::api(u"/api/v1/me.php"_s));
    }
    // A started model once its first answer has been handled.
    std::unique_ptr<LiveModel> started()
    {
        auto m = std::make_unique<LiveModel>();
        m->start();
        if (!QTest::qWaitFor([&m] { return !m->st().absent() || !m->error().isEmpty(); }, 5000))
            return nullptr;
        return m;
    }
    // The service once for the test case, with the player drawing nothing.
    void prepare()
    {
        qputenv("VELMORA_VIDEO", "null");
        startService(Time::Manual);
    }
};

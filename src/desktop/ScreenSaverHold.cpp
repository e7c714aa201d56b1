// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenSaverHold.h"

#include "DesktopLog.h"
#include "ShownMedia.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {
constexpr int answerMs = 5'000; // a desktop that does not answer in time leaves the screen saver as it is

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s,
                                          u"org.freedesktop.ScreenSaver"_s, method);
}
} // namespace

ScreenSaverHold::ScreenSaverHold(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    connect(&ShownMedia::instance(), &ShownMedia::changed, this, &ScreenSaverHold::follow);
    // A video may be playing already, and no change signal would tell of it.
    follow();
}

ScreenSaverHold::~ScreenSaverHold()
{
    m_wanted = false;
    release();
}

void ScreenSaverHold::follow()
{
    m_wanted = ShownMedia::instance().playing();
    if (m_wanted)
        hold();
    else
        release();
}

void ScreenSaverHold::hold()
{
    // held() also counts a request still on its way, so a burst of changes sends one Inhibit and
    // there is a single cookie to give back.
    if (held() || !m_bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(u"Inhibit"_s);
    call << u"Velmora"_s << u"Lecture vidéo"_s;
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, answerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Cleared on failure too; otherwise held() would stay true and no later video could ask
        // again.
        m_asking = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            // The exchange sets the flag as it reads it, so only the first failure is logged.
            if (!std::exchange(m_toldAbsent, true))
                qCInfo(lcDesktop) << "the screen saver cannot be held off:" << reply.error().message();
            return;
        }
        // Stored before follow() runs, because release() needs the cookie to undo the hold.
        m_cookie = reply.value();
        follow(); // the video may have paused meanwhile
    });
}

void ScreenSaverHold::release()
{
    // While an Inhibit is unanswered there is no cookie yet. The answer's handler calls follow(),
    // which releases it then if the video has stopped.
    if (!m_cookie)
        return;
    QDBusMessage call = screenSaverCall(u"UnInhibit"_s);
    // Empties m_cookie while reading it, so a second release() sends nothing.
    call << *std::exchange(m_cookie, std::nullopt);
    // Sent without waiting for an answer, so pausing a video does not block the window.
    m_bus.call(call, QDBus::NoBlock);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopAlerts.h"

#include "DesktopLog.h"
#include "UnreadMemory.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
constexpr int answerMs = 5'000; // a desktop that does not answer in time shows nothing
const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;
const QString appId = u"fr.velmora.Velmora"_s; // the icon's and the desktop entry's name
constexpr qsizetype maxRemembered = 64;        // notifications whose click still leads somewhere
constexpr qsizetype maxAsking = 16;            // calls on their way to the desktop at once

// The summary is plain text, but some desktops read markup in it: tags are dropped.
QString plainTitle(const QString &title)
{
    static const QRegularExpression tag(uR"(<\s*/?\s*[A-Za-z!?][^<>]*>)"_s);
    return QString(title).remove(tag).simplified();
}
} // namespace

DesktopAlerts::DesktopAlerts(QDBusConnection bus, std::function<bool()> windowActive,
                             std::function<void(const UnreadAlert &)> open, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_windowActive(std::move(windowActive)), m_open(std::move(open))
{
    m_bus.connect({}, path, service, u"ActionInvoked"_s, this, SLOT(actionInvoked(uint, QString)));
    m_bus.connect({}, path, service, u"NotificationClosed"_s, this, SLOT(closed(uint, uint)));
    askCapabilities();
}

void DesktopAlerts::askCapabilities()
{
    if (!m_bus.isConnected())
        return;
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, u"GetCapabilities"_s);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, answerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        m_markup = !reply.isError() && reply.value().contains(u"body-markup"_s);
    });
}

void DesktopAlerts::tell(const UnreadAlert &alert)
{
    if ((m_windowActive && m_windowActive()) || !UnreadMemory::desktopAlerts())
        return;
    if (!m_bus.isConnected()) {
        if (!std::exchange(m_toldAbsent, true))
            qCInfo(lcDesktop) << "no session bus: arrivals are not told on the desktop";
        return;
    }
    if (m_asking.contains(alert.key))
        m_next.insert(alert.key, alert); // replaces the one on its way, once it has an id
    else if (m_asking.size() < maxAsking)
        send(alert);
    else
        qCDebug(lcDesktop) << "the desktop is slow to answer: an arrival is not told";
}

void DesktopAlerts::send(const UnreadAlert &alert)
{
    m_asking.insert(alert.key);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, u"Notify"_s);
    const QVariantMap hints{{u"desktop-entry"_s, appId}, {u"category"_s, u"im.received"_s}};
    // A member's text is shown as written, never read as markup.
    const QString body = m_markup ? alert.body.toHtmlEscaped() : alert.body;
    call << u"Velmora"_s << m_ids.value(alert.key, 0) << appId << plainTitle(alert.title) << body
         << QStringList{u"default"_s, u"Ouvrir"_s} << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, answerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, alert] {
        watcher->deleteLater();
        m_asking.remove(alert.key);
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            m_next.remove(alert.key);
            if (!std::exchange(m_toldAbsent, true))
                qCInfo(lcDesktop) << "arrivals are not told on the desktop:" << reply.error().message();
            return;
        }
        remember(alert, reply.value());
        if (m_next.contains(alert.key))
            send(m_next.take(alert.key));
    });
}

// The latest ones only: an older notification still on the desktop then leads nowhere.
void DesktopAlerts::remember(const UnreadAlert &alert, uint id)
{
    if (const uint old = m_ids.value(alert.key); old && old != id)
        m_shown.remove(old);
    m_ids.insert(alert.key, id);
    m_shown.insert(id, alert);
    m_order.removeOne(alert.key);
    m_order.append(alert.key);
    if (m_order.size() > maxRemembered)
        m_shown.remove(m_ids.take(m_order.takeFirst()));
}

void DesktopAlerts::actionInvoked(uint id, const QString &action)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.cend() || action != u"default")
        return;
    const UnreadAlert alert = *it;
    if (m_open)
        m_open(alert);
}

void DesktopAlerts::closed(uint id, uint)
{
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    m_ids.remove(it->key); // the next one of this key is a new notification
    m_order.removeOne(it->key);
    m_shown.erase(it);
}

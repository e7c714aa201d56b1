// SPDX-License-Identifier: GPL-3.0-or-later
#include "MediaPanel.h"

#include "DesktopLog.h"
#include "MprisPlayer.h"
#include "MprisRoot.h"

#include <QCoreApplication>
#include <QDBusError>

using namespace Qt::StringLiterals;

namespace {
const QString objectPath = u"/org/mpris/MediaPlayer2"_s;
const QString baseName = u"org.mpris.MediaPlayer2.velmora"_s;
} // namespace

MediaPanel::MediaPanel(QDBusConnection bus, std::function<void()> raise, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_raise(std::move(raise))
{
    // Both adaptors become children of this object, which owns them. They must exist before
    // announce() registers it, since ExportAdaptors exports an object's child adaptors.
    new MprisRoot(this);
    new MprisPlayer(this, m_bus);
    announce();
}

MediaPanel::~MediaPanel()
{
    // An empty name means announce() left nothing registered, so there is nothing to undo.
    if (m_name.isEmpty())
        return;
    m_bus.unregisterObject(objectPath);
    m_bus.unregisterService(m_name);
}

void MediaPanel::raise() const
{
    if (m_raise)
        m_raise();
}

void MediaPanel::announce()
{
    if (!m_bus.isConnected()) {
        qCInfo(lcDesktop) << "no session bus: no media keys nor media panel";
        return;
    }
    // The object goes up before the name, so a panel that sees the name appear finds the object
    // already there.
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcDesktop) << "the media panel's object could not be registered:" << m_bus.lastError().message();
        return;
    }
    // A window on another profile may hold the plain name: each window then has its own.
    const QStringList names{baseName, baseName + u".instance"_s + QString::number(QCoreApplication::applicationPid())};
    // With the plain name taken, process 4242 gets org.mpris.MediaPlayer2.velmora.instance4242.
    for (const QString &name : names) {
        if (m_bus.registerService(name)) {
            m_name = name;
            return;
        }
    }
    qCWarning(lcDesktop) << "no media panel name on the session bus:" << m_bus.lastError().message();
    // Takes the object down again, to keep the rule that an empty m_name means nothing is
    // registered.
    m_bus.unregisterObject(objectPath);
}

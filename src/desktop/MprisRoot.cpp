// SPDX-License-Identifier: GPL-3.0-or-later
#include "MprisRoot.h"

#include "MediaPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

// The panel is both the QObject parent, which deletes this adaptor, and the target of Raise().
MprisRoot::MprisRoot(MediaPanel *panel) : QDBusAbstractAdaptor(panel), m_panel(panel)
{
}

QString MprisRoot::identity() const
{
    return u"Velmora"_s;
}

QString MprisRoot::desktopEntry() const
{
    // Follows whatever desktop file name the application has set, so the two cannot differ.
    return QGuiApplication::desktopFileName();
}

void MprisRoot::Raise()
{
    m_panel->raise();
}

void MprisRoot::Quit()
{
    // After the answer has gone out.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

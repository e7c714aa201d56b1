// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

// Publishes the program's identity to MPRIS clients through property getters, and takes two
// commands from them as slots. The getters with fixed answers offer quitting and raising but no
// track list. Raise() goes to the panel, Quit() to the application.
class MediaPanel;

// The program as the media panel names it (org.mpris.MediaPlayer2): raise and quit.
class MprisRoot : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supported)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supported)

public:
    explicit MprisRoot(MediaPanel *panel);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    // Read by both the URI scheme and MIME type properties; empty, in keeping with MprisPlayer's
    // OpenUri, which does nothing.
    QStringList supported() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    // Not owned: as the parent, it deletes this adaptor.
    MediaPanel *m_panel;
};

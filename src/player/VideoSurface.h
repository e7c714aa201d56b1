// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Video.h"

#include <QMutex>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

struct mpv_handle;

// Shows a Video's picture. With `controls`, floating controls (play and pause, a seek bar when the
// media has a duration, volume, picture in picture: a small window that stays on top); the
// full-screen toggle in both cases (VideoControls.qml, made with the item).
//
// Video comes in three parts: this item on the GUI thread; the Video, which owns the player and
// reads its events; the VideoRenderer, the item's scene graph node, which draws through libmpv's render
// API on the scene graph's render thread, where its render context is made and freed, and only when
// libmpv has a new frame. Windows use the scene graph chooseGraphics() chose, before any existed.
class VideoSurface : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Video *video READ video WRITE setVideo NOTIFY videoChanged)
    Q_PROPERTY(bool controls READ controls WRITE setControls NOTIFY controlsChanged)
    // Where the controls have put the picture: "inline" (its page), "pip" or "full" (a window of its own).
    Q_PROPERTY(QString place READ place WRITE setPlace NOTIFY placeChanged)
    // What shares the full-screen window with the picture, docked at `besideEdge` (Qt.LeftEdge or
    // Qt.RightEdge) at its own width, the picture taking the rest; null: the picture fills it.
    Q_PROPERTY(QQuickItem *beside READ beside WRITE setBeside NOTIFY besideChanged)
    Q_PROPERTY(Qt::Edge besideEdge READ besideEdge WRITE setBesideEdge NOTIFY besideChanged)
    // The page's own buttons, which the controls show in their bar before the full-screen toggle.
    Q_PROPERTY(QQuickItem *tools READ tools WRITE setTools NOTIFY toolsChanged)

public:
    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    Video *video() const { return m_video; }
    void setVideo(Video *video);
    bool controls() const { return m_controls; }
    void setControls(bool controls);
    QString place() const { return m_place; }
    void setPlace(const QString &place);
    QQuickItem *beside() const { return m_beside; }
    void setBeside(QQuickItem *beside);
    Qt::Edge besideEdge() const { return m_besideEdge; }
    void setBesideEdge(Qt::Edge edge);
    QQuickItem *tools() const { return m_tools; }
    void setTools(QQuickItem *tools);

    // Moves the item, picture and controls, under `parent`, in this window or another one (picture
    // in picture, full screen). Between windows the picture first leaves its render context.
    Q_INVOKABLE void moveTo(QQuickItem *parent);

    // Chooses Qt Quick's scene graph for every window, once the application object exists and before
    // any window does: OpenGL on a graphics driver; on a driver that draws on the CPU (Mesa's llvmpipe
    // and kin) or with no OpenGL at all, the software scene graph, which redraws only what changed,
    // with libmpv scaling and converting the picture on the CPU, as mpv's own X11 output does. The
    // environment variable VELMORA_RENDER ("opengl" or "software") forces one.
    static void chooseGraphics();

    // Before the application object exists: with no graphics device to drive (no render node, no
    // NVIDIA device), OpenGL could only be Mesa's CPU renderer, which windows would then load for
    // nothing (about 30 MB) since chooseGraphics() picks the software scene graph there anyway; X11
    // windows are then made without OpenGL. VELMORA_RENDER=opengl, or QT_XCB_GL_INTEGRATION set by
    // hand, keeps OpenGL.
    static void beforeApplication();

    // How the render thread and libmpv's own threads reach the item: queued calls while it lives,
    // nothing once it is gone.
    class Link
    {
    public:
        explicit Link(VideoSurface *item) : m_item(item) { }
        void unhook();
        // libmpv has a new frame to draw.
        void frameReady();
        // The renderer made or freed a render context for `player`.
        void rendering(mpv_handle *player, bool on);

    private:
        QMutex m_lock;
        VideoSurface *m_item;
    };

    // The player the renderer is to draw, read while the GUI thread waits for the render thread.
    std::shared_ptr<mpv_handle> player() const;

Q_SIGNALS:
    void videoChanged();
    void controlsChanged();
    void placeChanged();
    void besideChanged();
    void toolsChanged();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &now, const QRectF &before) override;

private:
    void park();
    void onRendering(mpv_handle *player, bool on);

    QPointer<Video> m_video;
    bool m_controls = false;
    QString m_place = QStringLiteral("inline");
    QPointer<QQuickItem> m_beside;
    Qt::Edge m_besideEdge = Qt::RightEdge;
    QPointer<QQuickItem> m_tools;
    bool m_parked = false; // drawing nothing, so that the render context goes: the item is moving
    QPointer<QQuickItem> m_moveTo;
    std::shared_ptr<Link> m_link;
};

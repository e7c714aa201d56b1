// SPDX-License-Identifier: GPL-3.0-or-later
#include "VideoSurface.h"

#include "Changed.h"
#include "PlayerLog.h"
#include "Video.h"
#include "VideoRenderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// Mesa's and Windows' drivers that run on the CPU.
bool softwareDriver(const QByteArray &renderer)
{
    // A name counts wherever it stands in the driver's string and its case matters: a renderer
    // string with "llvmpipe" anywhere in it matches, "LLVMPIPE" does not.
    static const QByteArrayList names{"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "GDI Generic"};
    return std::any_of(names.begin(), names.end(), [&](const QByteArray &n) { return renderer.contains(n); });
}

// The OpenGL renderer's name, empty when there is no OpenGL.
QByteArray openGLRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // Without a current context there are no functions to ask, so the answer is empty, which
    // chooseGraphics takes as a reason to draw in software.
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    // Copies the driver's string, which belongs to the context and is not to be read once that is
    // gone.
    const auto name = QByteArray(reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    return name;
}

// A device node a hardware OpenGL driver would draw through.
bool graphicsDevice()
{
    std::error_code error;
    // With the error code, a missing /dev/dri gives an empty loop instead of an exception. Only
    // render nodes such as "renderD128" count; "card0" does not.
    for (const auto &entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    }
    return std::filesystem::exists("/dev/nvidiactl", error);
}

// Windows made without OpenGL (see beforeApplication).
bool withoutOpenGL()
{
    return qgetenv("QT_XCB_GL_INTEGRATION") == "none";
}

} // namespace

void VideoSurface::beforeApplication()
{
    // A variable set to nothing still counts as set by hand.
    if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") || qgetenv("VELMORA_RENDER") == "opengl")
        return;
    // Qt's X11 plugin reads this as the application object is made, so a later call would change
    // nothing. chooseGraphics reads it back through withoutOpenGL.
    if (!graphicsDevice())
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

VideoSurface::VideoSurface(QQuickItem *parent) : QQuickItem(parent), m_link(std::make_shared<Link>(this))
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
}

VideoSurface::~VideoSurface()
{
    // First of all, so that neither the render thread nor libmpv queues another call to an item
    // being destroyed. The renderer shares the Link and may outlive the item.
    m_link->unhook();
    if (m_video)
        m_video->setSurface(false);
}

void VideoSurface::setVideo(Video *video)
{
    if (video == m_video)
        return;
    if (m_video) {
        m_video->setSurface(false);
        disconnect(m_video, nullptr, this, nullptr);
    }
    m_video = video;
    if (video) {
        video->setSurface(true);
        connect(video, &Video::playerReady, this, &QQuickItem::update);
        // m_video is null by then: the next synchronization hands the renderer no player, and it
        // frees its render context, then its hold on the old one.
        connect(video, &QObject::destroyed, this, &QQuickItem::update);
    }
    update();
    Q_EMIT videoChanged();
}

void VideoSurface::setControls(bool controls)
{
    change(this, m_controls, controls, &VideoSurface::controlsChanged);
}

void VideoSurface::setPlace(const QString &place)
{
    change(this, m_place, QString(place), &VideoSurface::placeChanged);
}

void VideoSurface::setBeside(QQuickItem *beside)
{
    // If the item is destroyed elsewhere, beside() turns null without a besideChanged.
    change(this, m_beside, QPointer(beside), &VideoSurface::besideChanged);
}

void VideoSurface::setBesideEdge(Qt::Edge edge)
{
    change(this, m_besideEdge, edge, &VideoSurface::besideChanged);
}

void VideoSurface::setTools(QQuickItem *tools)
{
    change(this, m_tools, QPointer(tools), &VideoSurface::toolsChanged);
}

// A player has one render context at a time, and a window only frees what it no longer shows when
// it draws its next frame: the picture leaves libmpv's video output, then this window's render
// context, and only then does the item change windows, where the next render context brings the
// picture back.
void VideoSurface::moveTo(QQuickItem *parent)
{
    if (!parent)
        return;
    // Within one window, or with no render context, there is nothing to hand over and the item
    // moves at once.
    if (!m_video || !m_video->m_rendering || parent->window() == window())
        return setParentItem(parent);
    m_moveTo = parent;
    // The Video keeps this callback and may outlive the surface, hence the guarded pointer.
    m_video->releasePicture([self = QPointer(this)] {
        if (self)
            self->park();
    });
}

void VideoSurface::park()
{
    // From here player() gives null: the next frame makes the renderer free its context, whose
    // report reaches onRendering, which ends the move.
    m_parked = true;
    update();
}

void VideoSurface::chooseGraphics()
{
    const QByteArray forced = qgetenv("VELMORA_RENDER");
    bool software = forced == "software";
    if (forced != "software" && forced != "opengl") {
        if (!forced.isEmpty())
            qCWarning(lcPlayer) << "VELMORA_RENDER takes \"opengl\" or \"software\", not" << forced;
        // Left empty without a probe when windows have no OpenGL to draw with.
        const QByteArray renderer = withoutOpenGL() ? QByteArray() : openGLRenderer();
        software = renderer.isEmpty() || softwareDriver(renderer);
        qCDebug(lcPlayer) << "OpenGL renderer" << (withoutOpenGL() ? "left out: no graphics device" : renderer);
    }
    qCDebug(lcPlayer) << "drawing windows" << (software ? "in software" : "with OpenGL");
    QQuickWindow::setGraphicsApi(software ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
}

QSGNode *VideoSurface::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // There is no old node at first, nor after a change of window, so each renderer keeps the
    // window it was made for.
    auto *node = old ? static_cast<VideoRenderer *>(old) : new VideoRenderer(m_link, window());
    node->setRect(boundingRect());
    // In device pixels: 640 × 360 at a ratio of 1.5 is drawn at 960 × 540.
    node->synchronize(player(), (size() * window()->effectiveDevicePixelRatio()).toSize());
    return node;
}

// The picture is drawn at the size it is shown.
void VideoSurface::geometryChange(const QRectF &now, const QRectF &before)
{
    QQuickItem::geometryChange(now, before);
    // A change of position alone needs no new picture.
    if (now.size() != before.size())
        update();
}

std::shared_ptr<mpv_handle> VideoSurface::player() const
{
    return m_video && !m_parked ? m_video->player() : nullptr;
}

void VideoSurface::componentComplete()
{
    QQuickItem::componentComplete();
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return; // made without QML: no controls
    QQmlComponent component(engine, QUrl(u"qrc:/Velmora/Player/VideoControls.qml"_s));
    // Qt 6.4 crashes when asked to create from a component that did not compile.
    QObject *made = component.isReady()
        ? component.createWithInitialProperties({{u"surface"_s, QVariant::fromValue(this)}}, qmlContext(this))
        : nullptr;
    auto *controls = qobject_cast<QQuickItem *>(made);
    // Also reached when the root object is no QQuickItem: it is deleted here, and deleting null
    // does nothing.
    if (!controls) {
        qCWarning(lcPlayer) << "no video controls:" << component.errorString();
        delete made;
        return;
    }
    // The first parent owns the controls, the second shows them and carries them along when the
    // surface moves.
    controls->setParent(this);
    controls->setParentItem(this);
}

void VideoSurface::onRendering(mpv_handle *player, bool on)
{
    // This call was queued, so the surface may show another Video by now; a report about another
    // player is then ignored. The pointer is only compared, never followed.
    if (m_video && m_video->player().get() == player)
        m_video->setRendering(on);
    if (!on && m_parked) {
        // Cleared before the item moves, so that the next synchronization, in the new window, gets
        // the player again. If the target was destroyed meanwhile, the item stays where it is and
        // draws again there.
        m_parked = false;
        if (m_moveTo)
            setParentItem(m_moveTo);
        m_moveTo.clear();
    }
    update();
}

void VideoSurface::Link::unhook()
{
    QMutexLocker locker(&m_lock);
    m_item = nullptr;
}

void VideoSurface::Link::frameReady()
{
    QMutexLocker locker(&m_lock);
    // Queued, since update() belongs to the GUI thread. The lock keeps the item from going while
    // the call is posted, and Qt drops a posted call whose item is destroyed first.
    if (m_item)
        QMetaObject::invokeMethod(m_item, &QQuickItem::update, Qt::QueuedConnection);
}

void VideoSurface::Link::rendering(mpv_handle *player, bool on)
{
    QMutexLocker locker(&m_lock);
    // The lambda takes its own copy of the pointer, because it runs later, without the lock that
    // guards m_item.
    if (m_item)
        QMetaObject::invokeMethod(
            m_item, [item = m_item, player, on] { item->onRendering(player, on); }, Qt::QueuedConnection);
}

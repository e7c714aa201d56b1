// SPDX-License-Identifier: GPL-3.0-or-later
#include "VideoRenderer.h"

#include "PlayerLog.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGTexture>
#include <QtQuick/qsgtexture_platform.h>

#include <mpv/render_gl.h>

#include <chrono>
#include <cstring>

namespace {

// QImage::Format_RGB32 in memory, on little-endian machines as on big-endian ones.
constexpr const char *pixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "bgr0" : "0rgb";

// libmpv leaves the fourth byte at 0, in the picture and in the bars around it, where RGB32 wants
// 0xff: in a window with an alpha channel the picture would let what is behind it show through.
// Two pixels at a time, padding included (whole rows of 64 bytes): 40 µs a frame of 660 × 371.
void makeOpaque(void *pixels, size_t bytes)
{
    auto *word = static_cast<quint64 *>(pixels);
    for (quint64 *end = word + bytes / 8; word != end; ++word)
        *word |= 0xff000000ff000000u;
}

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(name)) : nullptr;
}

QOpenGLFunctions *gl()
{
    return QOpenGLContext::currentContext()->functions();
}

} // namespace

VideoRenderer::VideoRenderer(std::shared_ptr<VideoSurface::Link> link, QQuickWindow *window)
    : m_link(std::move(link)),
      m_window(window),
      m_path(window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? Path::Software
                                                                                          : Path::OpenGL)
{
    setFlag(UsePreprocess);
    setOwnsTexture(true);
    // Where the window's frame is handed to the screen: the render thread, or the GUI thread when
    // it draws.
    m_swaps = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [this] { presented(); }, Qt::DirectConnection);
    // The software scene graph looks at the texture as soon as the node is in the scene, before the
    // first preprocess.
    if (m_path == Path::Software) {
        QImage black(1, 1, QImage::Format_RGB32);
        black.fill(Qt::black);
        setTexture(window->createTextureFromImage(black));
    }
}

VideoRenderer::~VideoRenderer()
{
    QObject::disconnect(m_swaps);
    release();
}

void VideoRenderer::synchronize(std::shared_ptr<mpv_handle> player, QSize size)
{
    m_wanted = std::move(player);
    m_size = size.expandedTo({1, 1});
    m_due = true;
}

void VideoRenderer::preprocess()
{
    if (!m_due)
        return;
    m_due = false;
    if (m_drawn != m_wanted)
        release();
    if (!m_context && m_wanted)
        attach();
    const bool resized = m_madeSize != m_size;
    if (resized)
        resize();
    // The update callback also comes for what needs no new picture; a new texture always does.
    if (m_context && !resized && !(mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME))
        return;
    if (m_path == Path::OpenGL) {
        m_window->beginExternalCommands();
        drawOpenGL();
        QQuickOpenGLUtils::resetOpenGLState();
        m_window->endExternalCommands();
    } else {
        drawSoftware();
    }
    markDirty(DirtyMaterial);
    m_presentDue = m_context != nullptr;
}

void VideoRenderer::presented()
{
    if (!std::exchange(m_presentDue, false) || !lcPlayer().isDebugEnabled())
        return;
    const qint64 now = std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (m_presentedNs >= 0)
        qCDebug(lcPlayer, "picture presented %.1f ms after the one before", (now - m_presentedNs) / 1e6);
    m_presentedNs = now;
}

void VideoRenderer::resize()
{
    m_madeSize = m_size;
    const qint64 width = m_size.width(), height = m_size.height();
    if (m_path == Path::OpenGL) {
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(m_size);
        setTexture(QNativeInterface::QSGOpenGLTexture::fromNative(m_fbo->texture(), m_window, m_size));
    } else {
        // Rows aligned for libmpv's vector code.
        m_stride = size_t((width * 4 + 63) / 64 * 64);
        m_pixels.reset(std::aligned_alloc(64, m_stride * height));
    }
}

void VideoRenderer::drawOpenGL()
{
    if (!m_context) {
        m_fbo->bind();
        gl()->glClearColor(0, 0, 0, 1);
        gl()->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    mpv_opengl_fbo fbo{int(m_fbo->handle()), m_fbo->width(), m_fbo->height(), 0};
    int flip = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_context, params);
}

void VideoRenderer::drawSoftware()
{
    if (m_context) {
        int size[] = {m_size.width(), m_size.height()};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(pixelFormat)},
            {MPV_RENDER_PARAM_SW_STRIDE, &m_stride}, {MPV_RENDER_PARAM_SW_POINTER, m_pixels.get()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
    } else {
        std::memset(m_pixels.get(), 0, m_stride * m_size.height());
    }
    makeOpaque(m_pixels.get(), m_stride * m_size.height());
    // The texture may read the buffer in place: libmpv writes into it again only here, on the thread
    // that draws, and the new frame's texture replaces this one at once.
    const QImage picture(static_cast<const uchar *>(m_pixels.get()), m_size.width(), m_size.height(),
                         qsizetype(m_stride), QImage::Format_RGB32);
    setTexture(m_window->createTextureFromImage(picture));
}

// Fails while another renderer still has a render context for the same player (a player has one
// at a time): the freeing of that one brings an update, and this one tries again.
void VideoRenderer::attach()
{
    mpv_opengl_init_params init{procAddress, nullptr};
    QList<mpv_render_param> params;
    if (m_path == Path::Software) {
        params.append({MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)});
    } else {
        params.append({MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)});
        params.append({MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init});
        // Hardware decoding hands frames over through the display connection.
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            params.append({MPV_RENDER_PARAM_X11_DISPLAY, x11->display()});
    }
    params.append({MPV_RENDER_PARAM_INVALID, nullptr});
    if (mpv_render_context_create(&m_context, m_wanted.get(), params.data()) < 0) {
        m_context = nullptr;
        return;
    }
    m_drawn = m_wanted;
    mpv_render_context_set_update_callback(
        m_context, [](void *link) { static_cast<VideoSurface::Link *>(link)->frameReady(); }, m_link.get());
    m_link->rendering(m_drawn.get(), true);
}

// Frees the render context before letting go of its player, which may then end.
void VideoRenderer::release()
{
    if (m_context) {
        mpv_render_context_free(m_context);
        m_context = nullptr;
        m_link->rendering(m_drawn.get(), false);
    }
    m_drawn.reset();
}

#include "VideoRenderer.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>

#include <mpv/render_gl.h>

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(name)) : nullptr;
}

} // namespace

VideoRenderer::VideoRenderer(std::shared_ptr<VideoSurface::Link> link)
    : m_link(std::move(link))
{
}

VideoRenderer::~VideoRenderer()
{
    release();
}

QOpenGLFramebufferObject *VideoRenderer::createFramebufferObject(const QSize &size)
{
    return new QOpenGLFramebufferObject(size);
}

void VideoRenderer::synchronize(QQuickFramebufferObject *item)
{
    m_wanted = static_cast<VideoSurface *>(item)->player();
}

void VideoRenderer::render()
{
    if (m_drawn != m_wanted)
        release();
    if (!m_context && m_wanted)
        attach();
    if (!m_context) {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    QOpenGLFramebufferObject *target = framebufferObject();
    mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
    int flip = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_context, params);
    QQuickOpenGLUtils::resetOpenGLState();
}

// Fails while another renderer still has a render context for the same player (a player has one
// at a time): the freeing of that one brings an update, and this one tries again.
void VideoRenderer::attach()
{
    mpv_opengl_init_params gl{procAddress, nullptr};
    QList<mpv_render_param> params{
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
    };
    // Hardware decoding hands frames over through the display connection.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        params.append({MPV_RENDER_PARAM_X11_DISPLAY, x11->display()});
    params.append({MPV_RENDER_PARAM_INVALID, nullptr});
    if (mpv_render_context_create(&m_context, m_wanted.get(), params.data()) < 0) {
        m_context = nullptr;
        return;
    }
    m_drawn = m_wanted;
    mpv_render_context_set_update_callback(m_context, [](void *link) {
        static_cast<VideoSurface::Link *>(link)->frameReady();
    }, m_link.get());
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

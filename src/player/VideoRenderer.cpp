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

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Desktop OpenGL's, absent from OpenGL ES 2 headers.
constexpr GLenum unpackRowLength = 0x0CF2;
constexpr GLenum textureSwizzleA = 0x8E45;

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(name)) : nullptr;
}

QOpenGLFunctions *gl()
{
    return QOpenGLContext::currentContext()->functions();
}

// Mesa's and Windows' renderers that run on the CPU.
bool softwareDriver(const QByteArray &renderer)
{
    static const QByteArrayList names{"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "GDI Generic"};
    return std::any_of(names.begin(), names.end(), [&](const QByteArray &n) { return renderer.contains(n); });
}

VideoRenderer::Path choosePath()
{
    const QByteArray forced = qgetenv("VELMORA_RENDER");
    if (forced == "software")
        return VideoRenderer::Path::Software;
    if (forced == "opengl")
        return VideoRenderer::Path::OpenGL;
    const auto renderer = QByteArray(reinterpret_cast<const char *>(gl()->glGetString(GL_RENDERER)));
    if (!forced.isEmpty())
        qCWarning(lcPlayer) << "VELMORA_RENDER takes \"opengl\" or \"software\", not" << forced;
    const auto path = softwareDriver(renderer) ? VideoRenderer::Path::Software : VideoRenderer::Path::OpenGL;
    qCDebug(lcPlayer) << "drawing video" << (path == VideoRenderer::Path::Software ? "in software" : "with OpenGL")
                      << "on" << renderer;
    return path;
}

} // namespace

VideoRenderer::VideoRenderer(std::shared_ptr<VideoSurface::Link> link, QQuickWindow *window)
    : m_link(std::move(link)), m_window(window), m_path(choosePath())
{
    setFlag(UsePreprocess);
    setOwnsTexture(true);
}

VideoRenderer::~VideoRenderer()
{
    release();
    if (m_texture)
        gl()->glDeleteTextures(1, &m_texture);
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
    m_window->beginExternalCommands();
    draw();
    QQuickOpenGLUtils::resetOpenGLState();
    m_window->endExternalCommands();
    markDirty(DirtyMaterial);
}

void VideoRenderer::resize()
{
    m_madeSize = m_size;
    const qint64 width = m_size.width(), height = m_size.height();
    QSGTexture *texture = nullptr;
    if (m_path == Path::OpenGL) {
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(m_size);
        texture = QNativeInterface::QSGOpenGLTexture::fromNative(m_fbo->texture(), m_window, m_size);
    } else {
        // Rows aligned for libmpv's vector code.
        m_stride = size_t((width * 4 + 63) / 64 * 64);
        m_pixels.reset(std::aligned_alloc(64, m_stride * height));
        if (!m_texture)
            gl()->glGenTextures(1, &m_texture);
        gl()->glBindTexture(GL_TEXTURE_2D, m_texture);
        gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // libmpv leaves the fourth byte of each pixel undefined: the picture is opaque.
        gl()->glTexParameteri(GL_TEXTURE_2D, textureSwizzleA, GL_ONE);
        gl()->glGetError(); // OpenGL ES 2 has no swizzle; the scene graph draws the texture opaque anyway
        texture = QNativeInterface::QSGOpenGLTexture::fromNative(m_texture, m_window, m_size);
    }
    setTexture(texture);
}

void VideoRenderer::draw()
{
    if (m_path == Path::OpenGL)
        drawOpenGL();
    else
        drawSoftware();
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
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("rgb0")},
            {MPV_RENDER_PARAM_SW_STRIDE, &m_stride},
            {MPV_RENDER_PARAM_SW_POINTER, m_pixels.get()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
    } else {
        std::memset(m_pixels.get(), 0, m_stride * m_size.height());
    }
    gl()->glBindTexture(GL_TEXTURE_2D, m_texture);
    gl()->glPixelStorei(unpackRowLength, GLint(m_stride / 4));
    gl()->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_size.width(), m_size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                          m_pixels.get());
    gl()->glPixelStorei(unpackRowLength, 0);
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

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "VideoSurface.h"

#include <QSGSimpleTextureNode>

#include <cstdlib>
#include <memory>

class QOpenGLFramebufferObject;
class QQuickWindow;
struct mpv_handle;
struct mpv_render_context;

// Draws a VideoSurface's player into the texture that the scene graph shows, on the render thread
// (with the window's OpenGL context current, on OpenGL): libmpv's render context is made, used and freed only
// here. It keeps the player alive while its render context exists, so the player ends only after it.
//
// Two ways, after the scene graph's (see VideoSurface::chooseGraphics):
//   OpenGL    libmpv's OpenGL renderer draws into a framebuffer object whose texture the scene shows;
//   software  libmpv scales and converts the frame with its CPU code, into memory, at the size shown;
//             Qt Quick's software scene graph copies that into the window.
//
// A frame is drawn only when libmpv has a new one or the shown size changed: the window redrawing
// for something else reuses the picture as it is. With velmora.player's debug messages on, each new
// picture that reaches the screen logs the time since the one before ("picture presented"), which
// the benchmarks read for the picture's smoothness.
class VideoRenderer : public QSGSimpleTextureNode
{
public:
    enum class Path { OpenGL, Software };

    VideoRenderer(std::shared_ptr<VideoSurface::Link> link, QQuickWindow *window);
    ~VideoRenderer() override;

    // On the render thread while the GUI thread waits: the player to draw and the size in pixels.
    void synchronize(std::shared_ptr<mpv_handle> player, QSize size);
    void preprocess() override;

private:
    void attach();
    void release();
    void resize();
    void drawOpenGL();
    void drawSoftware();
    void presented();

    std::shared_ptr<VideoSurface::Link> m_link;
    QQuickWindow *m_window;
    std::shared_ptr<mpv_handle> m_wanted; // the item's player, as of the last synchronization
    std::shared_ptr<mpv_handle> m_drawn;  // the player m_context draws
    mpv_render_context *m_context = nullptr;
    Path m_path = Path::OpenGL;
    QSize m_size;                                                              // wanted
    QSize m_madeSize;                                                          // of the texture
    bool m_due = false;                                                        // a frame to draw at the next preprocess
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;                           // OpenGL: holds the texture
    std::unique_ptr<void, decltype(&std::free)> m_pixels{nullptr, &std::free}; // software: what libmpv draws into
    size_t m_stride = 0;
    bool m_presentDue = false; // a new picture goes to the screen with the window's next frame
    qint64 m_presentedNs = -1; // steady clock
    QMetaObject::Connection m_swaps;
};

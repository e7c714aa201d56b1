#pragma once

#include "VideoSurface.h"

#include <QQuickFramebufferObject>

#include <memory>

struct mpv_handle;
struct mpv_render_context;

// Draws a VideoSurface's player into the item's framebuffer, on the scene graph's render thread
// with its OpenGL context current: libmpv's render context is made, used and freed only here.
// It keeps the player alive while its render context exists, so the player ends only after it.
class VideoRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit VideoRenderer(std::shared_ptr<VideoSurface::Link> link);
    ~VideoRenderer() override;

protected:
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    void synchronize(QQuickFramebufferObject *item) override;
    void render() override;

private:
    void attach();
    void release();

    std::shared_ptr<VideoSurface::Link> m_link;
    std::shared_ptr<mpv_handle> m_wanted; // the item's player, as of the last synchronization
    std::shared_ptr<mpv_handle> m_drawn;  // the player m_context draws
    mpv_render_context *m_context = nullptr;
};

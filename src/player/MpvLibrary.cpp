// SPDX-License-Identifier: GPL-3.0-or-later
// libmpv is opened when the first player is made rather than linked: with its decoders and their
// libraries it costs about 0.35 s and 48 MB at start-up, which a member who never opens a video page
// should not pay. The functions the player uses are defined here with libmpv's own declarations and
// forward to the library's.

#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

namespace {

void *symbol(const char *name)
{
    static void *const library = dlopen(VELMORA_MPV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return library ? dlsym(library, name) : nullptr;
}

template<typename Function>
Function resolve(const char *name)
{
    return reinterpret_cast<Function>(symbol(name));
}

} // namespace

// Each forwarder looks its function up once.
#define VELMORA_FORWARD(ret, name, params, args) \
    extern "C" ret name params \
    { \
        static const auto function = resolve<decltype(&name)>(#name); \
        return function args; \
    }

// Without the library no player is made (mpv_create answers null, as documented), so nothing else
// is ever called.
extern "C" mpv_handle *mpv_create(void)
{
    static const auto function = resolve<decltype(&mpv_create)>("mpv_create");
    return function ? function() : nullptr;
}

VELMORA_FORWARD(const char *, mpv_error_string, (int error), (error))
VELMORA_FORWARD(int, mpv_initialize, (mpv_handle * ctx), (ctx))
VELMORA_FORWARD(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx))
VELMORA_FORWARD(int, mpv_set_option_string, (mpv_handle * ctx, const char *name, const char *data), (ctx, name, data))
VELMORA_FORWARD(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply, const char **args), (ctx, reply, args))
VELMORA_FORWARD(int, mpv_command_node_async, (mpv_handle * ctx, uint64_t reply, mpv_node *args), (ctx, reply, args))
VELMORA_FORWARD(int, mpv_set_property_async,
                (mpv_handle * ctx, uint64_t reply, const char *name, mpv_format format, void *data),
                (ctx, reply, name, format, data))
VELMORA_FORWARD(int, mpv_get_property_async, (mpv_handle * ctx, uint64_t reply, const char *name, mpv_format format),
                (ctx, reply, name, format))
VELMORA_FORWARD(int, mpv_observe_property, (mpv_handle * ctx, uint64_t reply, const char *name, mpv_format format),
                (ctx, reply, name, format))
VELMORA_FORWARD(int, mpv_request_log_messages, (mpv_handle * ctx, const char *min_level), (ctx, min_level))
VELMORA_FORWARD(mpv_event *, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout))
VELMORA_FORWARD(void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void *d), void *d), (ctx, cb, d))
VELMORA_FORWARD(int, mpv_render_context_create, (mpv_render_context * *res, mpv_handle *mpv, mpv_render_param *params),
                (res, mpv, params))
VELMORA_FORWARD(void, mpv_render_context_set_update_callback,
                (mpv_render_context * ctx, mpv_render_update_fn callback, void *callback_ctx),
                (ctx, callback, callback_ctx))
VELMORA_FORWARD(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx))
VELMORA_FORWARD(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param *params), (ctx, params))
VELMORA_FORWARD(void, mpv_render_context_free, (mpv_render_context * ctx), (ctx))

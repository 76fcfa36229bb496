#include "pulselibrary.h"

#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

// Every function of libpulse the program may call: its return type, name, parameters, and the
// arguments that pass them on. The compiler checks each against libpulse's own declaration.
#define GLIMO_PULSE_FUNCTIONS(F) \
    F(pa_threaded_mainloop *, pa_threaded_mainloop_new, (void), ()) \
    F(void, pa_threaded_mainloop_free, (pa_threaded_mainloop * m), (m)) \
    F(int, pa_threaded_mainloop_start, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_stop, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_wait, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_signal, (pa_threaded_mainloop * m, int wait), (m, wait)) \
    F(int, pa_threaded_mainloop_in_thread, (pa_threaded_mainloop * m), (m)) \
    F(pa_mainloop_api *, pa_threaded_mainloop_get_api, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_set_name, (pa_threaded_mainloop * m, const char *name), (m, name)) \
    F(pa_proplist *, pa_proplist_new, (void), ()) \
    F(void, pa_proplist_free, (pa_proplist * p), (p)) \
    F(int, pa_proplist_sets, (pa_proplist * p, const char *key, const char *value), (p, key, value)) \
    F(pa_context *, pa_context_new_with_proplist, \
      (pa_mainloop_api * api, const char *name, const pa_proplist *props), (api, name, props)) \
    F(void, pa_context_unref, (pa_context * c), (c)) \
    F(int, pa_context_connect, \
      (pa_context * c, const char *server, pa_context_flags_t flags, const pa_spawn_api *api), \
      (c, server, flags, api)) \
    F(void, pa_context_disconnect, (pa_context * c), (c)) \
    F(pa_context_state_t, pa_context_get_state, (const pa_context *c), (c)) \
    F(void, pa_context_set_state_callback, (pa_context * c, pa_context_notify_cb_t cb, void *data), \
      (c, cb, data)) \
    F(int, pa_context_errno, (const pa_context *c), (c)) \
    F(const char *, pa_strerror, (int error), (error)) \
    F(pa_stream *, pa_stream_new, \
      (pa_context * c, const char *name, const pa_sample_spec *spec, const pa_channel_map *map), \
      (c, name, spec, map)) \
    F(pa_stream *, pa_stream_new_with_proplist, \
      (pa_context * c, const char *name, const pa_sample_spec *spec, const pa_channel_map *map, \
       pa_proplist *props), \
      (c, name, spec, map, props)) \
    F(void, pa_stream_unref, (pa_stream * s), (s)) \
    F(int, pa_stream_connect_playback, \
      (pa_stream * s, const char *dev, const pa_buffer_attr *attr, pa_stream_flags_t flags, \
       const pa_cvolume *volume, pa_stream *sync), \
      (s, dev, attr, flags, volume, sync)) \
    F(int, pa_stream_disconnect, (pa_stream * s), (s)) \
    F(pa_stream_state_t, pa_stream_get_state, (const pa_stream *s), (s)) \
    F(void, pa_stream_set_state_callback, (pa_stream * s, pa_stream_notify_cb_t cb, void *data), \
      (s, cb, data)) \
    F(void, pa_stream_set_write_callback, (pa_stream * s, pa_stream_request_cb_t cb, void *data), \
      (s, cb, data)) \
    F(void, pa_stream_set_started_callback, (pa_stream * s, pa_stream_notify_cb_t cb, void *data), \
      (s, cb, data)) \
    F(void, pa_stream_set_underflow_callback, (pa_stream * s, pa_stream_notify_cb_t cb, void *data), \
      (s, cb, data)) \
    F(int, pa_stream_write, \
      (pa_stream * s, const void *data, size_t bytes, pa_free_cb_t free, int64_t offset, pa_seek_mode_t seek), \
      (s, data, bytes, free, offset, seek)) \
    F(size_t, pa_stream_writable_size, (const pa_stream *s), (s)) \
    F(pa_operation *, pa_stream_drain, (pa_stream * s, pa_stream_success_cb_t cb, void *data), (s, cb, data)) \
    F(pa_operation *, pa_stream_flush, (pa_stream * s, pa_stream_success_cb_t cb, void *data), (s, cb, data)) \
    F(pa_operation *, pa_stream_trigger, (pa_stream * s, pa_stream_success_cb_t cb, void *data), (s, cb, data)) \
    F(pa_operation *, pa_stream_cork, (pa_stream * s, int cork, pa_stream_success_cb_t cb, void *data), \
      (s, cork, cb, data)) \
    F(pa_operation_state_t, pa_operation_get_state, (const pa_operation *o), (o)) \
    F(void, pa_operation_cancel, (pa_operation * o), (o)) \
    F(void, pa_operation_unref, (pa_operation * o), (o)) \
    F(size_t, pa_usec_to_bytes, (pa_usec_t usec, const pa_sample_spec *spec), (usec, spec)) \
    F(pa_usec_t, pa_bytes_to_usec, (uint64_t bytes, const pa_sample_spec *spec), (bytes, spec))

namespace {

struct Library
{
#define GLIMO_POINTER(ret, name, params, args) decltype(&::name) name = nullptr;
    GLIMO_PULSE_FUNCTIONS(GLIMO_POINTER)
#undef GLIMO_POINTER
    QString error;
};

Library open()
{
    Library library;
    void *handle = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        library.error = QString::fromLocal8Bit(::dlerror());
        return library;
    }
    // The handle stays open for the rest of the process: the sound thread may still be
    // running in the library while the program ends.
#define GLIMO_RESOLVE(ret, name, params, args) \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, #name)); \
    if (!library.name) { \
        library.error = QStringLiteral("libpulse.so.0 has no " #name); \
        return library; \
    }
    GLIMO_PULSE_FUNCTIONS(GLIMO_RESOLVE)
#undef GLIMO_RESOLVE
    return library;
}

const Library &library()
{
    static const Library library = open();
    return library;
}

// Reached only by code that calls into libpulse without checking PulseLibrary::load() first.
const Library &loaded()
{
    const Library &lib = library();
    if (!lib.error.isEmpty()) {
        std::fprintf(stderr, "Cannot use libpulse: %s\n", qPrintable(lib.error));
        std::abort();
    }
    return lib;
}

} // namespace

bool PulseLibrary::load(QString *error)
{
    const Library &lib = library();
    if (error)
        *error = lib.error;
    return lib.error.isEmpty();
}

#define GLIMO_FORWARD(ret, name, params, args) \
    ret name params { return loaded().name args; }
GLIMO_PULSE_FUNCTIONS(GLIMO_FORWARD)
#undef GLIMO_FORWARD

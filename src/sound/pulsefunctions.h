#pragma once

#include <pulse/pulseaudio.h>

// The functions of libpulse the program calls: return type, name, parameters, and the
// arguments that pass them on.
#define GLIMO_PULSE_FUNCTIONS(F) \
    F(pa_threaded_mainloop *, pa_threaded_mainloop_new, (void), ()) \
    F(void, pa_threaded_mainloop_free, (pa_threaded_mainloop * m), (m)) \
    F(int, pa_threaded_mainloop_start, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_stop, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop * m), (m)) \
    F(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop * m), (m)) \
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
    F(pa_stream *, pa_stream_new_with_proplist, \
      (pa_context * c, const char *name, const pa_sample_spec *spec, const pa_channel_map *map, pa_proplist *p), \
      (c, name, spec, map, p)) \
    F(void, pa_stream_unref, (pa_stream * s), (s)) \
    F(int, pa_stream_connect_playback, \
      (pa_stream * s, const char *dev, const pa_buffer_attr *attr, pa_stream_flags_t flags, \
       const pa_cvolume *volume, pa_stream *sync), \
      (s, dev, attr, flags, volume, sync)) \
    F(int, pa_stream_disconnect, (pa_stream * s), (s)) \
    F(pa_stream_state_t, pa_stream_get_state, (const pa_stream *s), (s)) \
    F(void, pa_stream_set_state_callback, (pa_stream * s, pa_stream_notify_cb_t cb, void *data), \
      (s, cb, data)) \
    F(int, pa_stream_write, \
      (pa_stream * s, const void *data, size_t bytes, pa_free_cb_t free, int64_t offset, pa_seek_mode_t seek), \
      (s, data, bytes, free, offset, seek)) \
    F(pa_operation *, pa_stream_drain, (pa_stream * s, pa_stream_success_cb_t cb, void *data), (s, cb, data)) \
    F(pa_operation *, pa_stream_update_timing_info, (pa_stream * s, pa_stream_success_cb_t cb, void *data), \
      (s, cb, data)) \
    F(const pa_timing_info *, pa_stream_get_timing_info, (pa_stream * s), (s)) \
    F(pa_time_event *, pa_context_rttime_new, \
      (const pa_context *c, pa_usec_t usec, pa_time_event_cb_t cb, void *data), (c, usec, cb, data)) \
    F(pa_usec_t, pa_rtclock_now, (void), ()) \
    F(void, pa_operation_cancel, (pa_operation * o), (o)) \
    F(void, pa_operation_unref, (pa_operation * o), (o)) \
    F(size_t, pa_usec_to_bytes, (pa_usec_t usec, const pa_sample_spec *spec), (usec, spec)) \
    F(pa_usec_t, pa_bytes_to_usec, (uint64_t bytes, const pa_sample_spec *spec), (bytes, spec))

/*
 * Records from PulseAudio on the library's own thread while other threads wait on what has come
 * in. After start() connects, read() appends each fragment to one growing list, notes onsets and
 * wakes the waiters; that state is shared under m_mutex, separate from the main loop's lock.
 * Positions count samples since recording began, so a caller takes samplesSoFar() or onsets()
 * before causing a sound and uses that value afterwards.
 */
#include "monitorrecorder.h"

#include <algorithm>

MonitorRecorder::MonitorRecorder(int rate, std::string monitor)
    : m_rate(rate)
    , m_monitor(std::move(monitor))
{
}

MonitorRecorder::~MonitorRecorder()
{
    if (!m_loop)
        return;
    // Stopped first, and without the loop's lock held: once its thread has ended no callback can
    // run, so the stream and context can be released unlocked.
    pa_threaded_mainloop_stop(m_loop);
    if (m_stream)
        pa_stream_unref(m_stream);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    pa_threaded_mainloop_free(m_loop);
}

bool MonitorRecorder::start()
{
    m_loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(m_loop);
    pa_threaded_mainloop_lock(m_loop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "bench recorder");
    pa_context_set_state_callback(
            m_context,
            [](pa_context *, void *self) { pa_threaded_mainloop_signal(static_cast<MonitorRecorder *>(self)->m_loop, 0); },
            this);
    pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    // The wait gives up the loop's lock while it sleeps and the state callback's signal wakes it;
    // each wake checks for failure, so a refused connection ends here.
    while (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
            pa_threaded_mainloop_unlock(m_loop);
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    const pa_sample_spec spec = {PA_SAMPLE_S16NE, uint32_t(m_rate), 1};
    m_stream = pa_stream_new(m_context, "monitor", &spec, nullptr);
    pa_stream_set_read_callback(
            m_stream, [](pa_stream *, size_t, void *self) { static_cast<MonitorRecorder *>(self)->read(); }, this);
    pa_stream_set_overflow_callback(
            m_stream,
            [](pa_stream *, void *self) {
                auto *recorder = static_cast<MonitorRecorder *>(self);
                std::lock_guard lock(recorder->m_mutex);
                recorder->m_overflow = true;
            },
            this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // One millisecond in bytes: at 48000 Hz, 48 samples of 2 bytes make 96.
    attr.fragsize = uint32_t(m_rate / 1000 * sizeof(int16_t));
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    const bool connected = pa_stream_connect_record(m_stream, m_monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) == 0;
    pa_threaded_mainloop_unlock(m_loop);
    return connected;
}

void MonitorRecorder::read()
{
    const void *data;
    size_t bytes;
    while (pa_stream_readable_size(m_stream) > 0 && pa_stream_peek(m_stream, &data, &bytes) == 0 && bytes) {
        // Taken before the mutex, so that waiting for another thread to release it does not count
        // as delay.
        const auto arrival = Clock::now();
        std::lock_guard lock(m_mutex);
        const size_t count = bytes / 2;
        const auto *chunk = static_cast<const int16_t *>(data);
        for (size_t i = 0; i < count; ++i) {
            const int16_t sample = chunk ? chunk[i] : 0; // no data: a hole, heard as silence
            m_samples.push_back(sample);
            if (sample == 0)
                continue;
            const auto k = (long long)m_samples.size() - 1;
            // At 48000 Hz the gap is 2400: after a last sound at index 1000, a sound at 3400 still
            // belongs to it and one at 3401 is a new onset.
            if (m_lastSound < 0 || k - m_lastSound > m_rate / 20)
                m_onsets.push_back(arrival);
            m_lastSound = k;
        }
        pa_stream_drop(m_stream);
        m_changed.notify_all();
    }
}

MonitorRecorder::Clock::time_point MonitorRecorder::waitForOnset(size_t known)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_onsets.size() > known; });
    return m_onsets.size() > known ? m_onsets[known] : Clock::time_point();
}

size_t MonitorRecorder::onsets()
{
    std::lock_guard lock(m_mutex);
    return m_onsets.size();
}

bool MonitorRecorder::waitForSilence(long long silence)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
        // With the last sound at index 99 and a silence of 9600, this holds from 9700 samples on.
        // It cannot hold before the first sound, and may hold at once after an old one, so wait
        // for the onset first.
        return m_lastSound >= 0 && (long long)m_samples.size() - m_lastSound > silence;
    });
}

long long MonitorRecorder::samplesSoFar()
{
    std::lock_guard lock(m_mutex);
    return (long long)m_samples.size();
}

std::vector<int16_t> MonitorRecorder::samples(long long from, long long to)
{
    std::lock_guard lock(m_mutex);
    const auto size = (long long)m_samples.size();
    // A start before the recording becomes 0, and an end before the start gives an empty range.
    from = std::clamp(from, 0LL, size);
    to = std::clamp(to, from, size);
    return {m_samples.begin() + from, m_samples.begin() + to};
}

bool MonitorRecorder::overflowed()
{
    std::lock_guard lock(m_mutex);
    return m_overflow;
}

#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Records a sink's monitor as signed 16-bit mono, in fragments of 1 ms, keeping every sample
// and the arrival time of each onset (the first non-zero sample after 50 ms of zeros).
class MonitorRecorder
{
public:
    using Clock = std::chrono::steady_clock;

    MonitorRecorder(int rate, std::string monitor);
    ~MonitorRecorder();

    MonitorRecorder(const MonitorRecorder &) = delete;
    MonitorRecorder &operator=(const MonitorRecorder &) = delete;

    // Connects to the server in the environment and starts recording; false if it cannot.
    bool start();

    // The arrival of onset number `known` (counted from 0), waiting for it at most 2 s;
    // a default time point if it did not come.
    Clock::time_point waitForOnset(size_t known);
    size_t onsets();
    // Waits (at most 5 s) until `silence` zero samples follow the last sound; false if they did not.
    bool waitForSilence(long long silence);
    long long samplesSoFar();
    // Samples [from, to) of the recording, as far as it goes.
    std::vector<int16_t> samples(long long from, long long to);
    bool overflowed();

private:
    void read();

    int m_rate;
    std::string m_monitor;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int16_t> m_samples;
    long long m_lastSound = -1;
    std::vector<Clock::time_point> m_onsets;
    bool m_overflow = false;
};

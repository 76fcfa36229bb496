// Click-to-first-sample: from the moment a play request is sent to a program until the first
// non-zero sample at the null sink, for SoundPlayer and for a bare libpulse program playing the
// same clip, alternating, both measured by this harness in the same way.
//   bench_sound_latency PLAYER_PROGRAM BARE_PROGRAM [STARTS]
//
// Method: the harness records the null sink's monitor with a small fragment size (1 ms) and
// timestamps each chunk as it arrives. A start counts from just before its request is written
// (one line on the program's stdin) to the arrival of the chunk holding the first non-zero
// sample after silence. The sink renders in blocks of well under a millisecond here, and a
// sample reaches the harness as soon as its block is rendered, so this is the time until the
// sink plays the sample plus the monitor's delivery delay, which is the same for both programs.
// (Counting samples against the sink's clock instead is thrown off by how far ahead of that
// clock the null sink renders, which varies.)
#include "pulseserver.h"

#include <pulse/pulseaudio.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int RecordRate = 48000;
constexpr int ClipRate = 11025;
constexpr int ClipSamples = ClipRate * 3 / 10;

double seconds(Clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

class Recorder
{
public:
    bool start()
    {
        m_loop = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(m_loop);
        pa_threaded_mainloop_lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "bench recorder");
        pa_context_set_state_callback(
                m_context, [](pa_context *, void *self) { pa_threaded_mainloop_signal(static_cast<Recorder *>(self)->m_loop, 0); },
                this);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
        while (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
                pa_threaded_mainloop_unlock(m_loop);
                return false;
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        const pa_sample_spec spec = {PA_SAMPLE_S16NE, RecordRate, 1};
        m_stream = pa_stream_new(m_context, "monitor", &spec, nullptr);
        pa_stream_set_read_callback(
                m_stream, [](pa_stream *, size_t, void *self) { static_cast<Recorder *>(self)->read(); }, this);
        pa_stream_set_overflow_callback(
                m_stream, [](pa_stream *, void *self) { static_cast<Recorder *>(self)->m_overflow = true; }, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.fragsize = RecordRate / 1000 * sizeof(int16_t);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        pa_stream_connect_record(m_stream, "glimo_null.monitor", &attr, PA_STREAM_ADJUST_LATENCY);
        pa_threaded_mainloop_unlock(m_loop);
        return true;
    }

    void stop()
    {
        pa_threaded_mainloop_stop(m_loop);
    }

    // When the next sound after silence arrived, waiting for it at most 2 s; -1 if it did not.
    double waitForOnset(size_t known)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_onsets.size() > known; });
        return m_onsets.size() > known ? m_onsets[known] : -1;
    }

    size_t onsets()
    {
        std::lock_guard lock(m_mutex);
        return m_onsets.size();
    }

    bool overflowed() const { return m_overflow; }

private:
    void read()
    {
        const void *data;
        size_t bytes;
        while (pa_stream_readable_size(m_stream) > 0 && pa_stream_peek(m_stream, &data, &bytes) == 0 && bytes) {
            const double arrival = seconds(Clock::now());
            std::lock_guard lock(m_mutex);
            const size_t count = bytes / 2;
            for (size_t i = 0; data && i < count; ++i) {
                if (static_cast<const int16_t *>(data)[i] == 0)
                    continue;
                const long long k = m_samples + (long long)i;
                if (m_lastSound < 0 || k - m_lastSound > RecordRate / 20)
                    m_onsets.push_back(arrival);
                m_lastSound = k;
            }
            m_samples += (long long)count;
            pa_stream_drop(m_stream);
            m_changed.notify_all();
        }
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long long m_samples = 0;
    long long m_lastSound = -1;
    std::vector<double> m_onsets; // arrival time of the chunk where sound starts
    bool m_overflow = false;
};

struct Child
{
    pid_t pid = -1;
    int in = -1;

    bool spawn(const std::vector<std::string> &args)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) || pipe(fromChild))
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            std::vector<char *> argv;
            for (const auto &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        char line[16] = {};
        const ssize_t n = ::read(fromChild[0], line, sizeof line - 1);
        close(fromChild[0]);
        return n > 0 && std::string(line).rfind("ready", 0) == 0;
    }

    void request() const { [[maybe_unused]] ssize_t n = ::write(in, "1\n", 2); }

    void end()
    {
        if (in >= 0)
            close(in);
        if (pid > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            kill(pid, SIGKILL);
        }
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PLAYER_PROGRAM BARE_PROGRAM [STARTS]\n", argv[0]);
        return 2;
    }
    const int starts = argc > 3 ? std::atoi(argv[3]) : 20;

    PulseServer server(48000, 2);
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.exportToThisProcess();

    // A 0.3 s clip whose every sample is sound, for both programs.
    QTemporaryDir dir;
    QByteArray pcm8, raw;
    for (int i = 0; i < ClipSamples; ++i) {
        const auto u = quint8(i % 20 < 10 ? 200 : 56);
        pcm8.append(char(u));
        const auto s = qint16((int(u) - 128) * 256);
        raw.append(reinterpret_cast<const char *>(&s), 2);
    }
    const auto le32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    const auto le16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    const QByteArray fmt = le16(1) + le16(1) + le32(ClipRate) + le32(ClipRate) + le16(1) + le16(8);
    const QByteArray chunks = "fmt " + le32(16) + fmt + "data" + le32(quint32(pcm8.size())) + pcm8;
    QFile wav(dir.filePath("1.wav")), rawFile(dir.filePath("clip.raw"));
    if (!wav.open(QIODevice::WriteOnly) || !rawFile.open(QIODevice::WriteOnly))
        return 1;
    wav.write("RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks);
    rawFile.write(raw);
    wav.close();
    rawFile.close();

    Recorder recorder;
    if (!recorder.start()) {
        std::fprintf(stderr, "cannot record the null sink\n");
        return 1;
    }
    Child player, bare;
    if (!player.spawn({argv[1], dir.path().toStdString()})
        || !bare.spawn({argv[2], dir.filePath("clip.raw").toStdString(), std::to_string(ClipRate)})) {
        std::fprintf(stderr, "cannot start the programs under test\n");
        return 1;
    }

    struct Start
    {
        double sent;
        double onset;
    };
    std::vector<Start> playerStarts, bareStarts;
    // One start of each first, not counted: it connects the player and warms both up.
    for (int i = -1; i < starts; ++i) {
        for (Child *child : {&player, &bare}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const size_t known = recorder.onsets();
            const double sent = seconds(Clock::now());
            child->request();
            const double onset = recorder.waitForOnset(known);
            if (i >= 0)
                (child == &player ? playerStarts : bareStarts).push_back({sent, onset});
            std::this_thread::sleep_for(std::chrono::milliseconds(ClipSamples * 1000 / ClipRate + 150));
        }
    }
    player.end();
    bare.end();
    recorder.stop();

    const auto latencies = [&](const std::vector<Start> &list, int *missed) {
        std::vector<double> ms;
        for (const Start &s : list) {
            if (s.onset < 0)
                ++*missed;
            else
                ms.push_back((s.onset - s.sent) * 1000);
        }
        return ms;
    };
    int playerMissed = 0, bareMissed = 0;
    const auto playerMs = latencies(playerStarts, &playerMissed);
    const auto bareMs = latencies(bareStarts, &bareMissed);
    if (playerMs.empty() || bareMs.empty() || recorder.overflowed()) {
        std::fprintf(stderr, "no usable measurement (missed %d/%d, overflow %d)\n", playerMissed, bareMissed,
                     int(recorder.overflowed()));
        return 1;
    }
    std::printf("%-44s %9s %9s %9s %9s\n", "click to first sample at the sink (ms)", "median", "min", "max", "missed");
    std::printf("%-44s %9.2f %9.2f %9.2f %9d\n", "SoundPlayer", median(playerMs),
                *std::min_element(playerMs.begin(), playerMs.end()), *std::max_element(playerMs.begin(), playerMs.end()),
                playerMissed);
    std::printf("%-44s %9.2f %9.2f %9.2f %9d\n", "reference: bare libpulse program", median(bareMs),
                *std::min_element(bareMs.begin(), bareMs.end()), *std::max_element(bareMs.begin(), bareMs.end()),
                bareMissed);
    std::printf("%-44s %+9.2f   (goal <= +2 ms)\n", "difference of medians", median(playerMs) - median(bareMs));
    return 0;
}

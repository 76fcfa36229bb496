// The reference for start latency and for a cut: a bare libpulse program that, for each line
// read from stdin, plays the clip it names (a number from 1; 1 if it names none) of raw signed
// 16-bit mono samples on a new stream with default buffering, ending the stream still playing
// where it stands, mid-waveform.
//   bench_sound_bare RATE CLIP.raw...
#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

pa_threaded_mainloop *loop;
pa_context *context;
pa_stream *stream;
std::vector<std::vector<char>> clips;
pa_sample_spec spec = {PA_SAMPLE_S16NE, 11025, 1};

void contextChanged(pa_context *c, void *)
{
    pa_threaded_mainloop_signal(loop, 0);
    (void)c;
}

void streamChanged(pa_stream *s, void *clip)
{
    if (pa_stream_get_state(s) == PA_STREAM_READY) {
        const auto &samples = *static_cast<const std::vector<char> *>(clip);
        pa_stream_write(s, samples.data(), samples.size(), nullptr, 0, PA_SEEK_RELATIVE);
        pa_operation_unref(pa_stream_drain(s, nullptr, nullptr));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    spec.rate = uint32_t(std::atoi(argv[1]));
    for (int i = 2; i < argc; ++i) {
        FILE *file = std::fopen(argv[i], "rb");
        if (!file)
            return 2;
        std::vector<char> &clip = clips.emplace_back();
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            clip.insert(clip.end(), buffer, buffer + n);
        std::fclose(file);
    }

    loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop);
    pa_threaded_mainloop_lock(loop);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "bare");
    pa_context_set_state_callback(context, contextChanged, nullptr);
    pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    while (pa_context_get_state(context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            return 1;
        pa_threaded_mainloop_wait(loop);
    }
    pa_threaded_mainloop_unlock(loop);
    std::printf("ready\n");
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        const int clip = std::atoi(line);
        pa_threaded_mainloop_lock(loop);
        const size_t playing = clip > 0 && size_t(clip) <= clips.size() ? size_t(clip - 1) : 0;
        if (stream) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        stream = pa_stream_new(context, "clip", &spec, nullptr);
        pa_stream_set_state_callback(stream, streamChanged, &clips[playing]);
        pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr);
        pa_threaded_mainloop_unlock(loop);
    }
    return 0;
}

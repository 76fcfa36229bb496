// Time play() takes on the calling thread, against an empty call and a bare
// pa_threaded_mainloop lock + unlock, each timed the same way (steady_clock around the call).
//   bench_sound_playtime [CALLS]
#include "pulseserver.h"
#include "soundplayer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Passes 0 to calls - 1 to `call` and returns the times in microseconds, sorted ascending as
// report() needs them. The pause between calls lies outside the timed span.
template<typename F>
std::vector<double> timeCalls(int calls, std::chrono::microseconds spacing, F call)
{
    std::vector<double> us;
    us.reserve(size_t(calls));
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        call(i);
        const auto end = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (spacing.count())
            std::this_thread::sleep_for(spacing);
    }
    std::sort(us.begin(), us.end());
    return us;
}

// Expects a sorted, non-empty list: percentiles are picked by position and the maximum is the last
// entry. Of 3000 times, p50 is index 1500 and p99 index 2970; the min() keeps a q of 1 inside the
// list.
void report(const char *name, const std::vector<double> &us)
{
    const auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * double(us.size())))]; };
    std::printf("%-44s %9.2f %9.2f %9.2f\n", name, at(0.5), at(0.99), us.back());
}

void emptyFunction(int) {}

} // namespace

int main(int argc, char **argv)
{
    const int calls = argc > 1 ? std::atoi(argv[1]) : 3000;
    const auto spacing = std::chrono::microseconds(1000);

    PulseServer server(48000, 2);
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.exportToThisProcess();

    // Volatile makes the pointer be read anew for each call, so the compiler cannot inline the
    // empty function or drop the call.
    void (*volatile empty)(int) = emptyFunction;
    const auto emptyUs = timeCalls(calls, spacing, [&](int i) { empty(i); });

    // No context is attached to this loop, so its thread has no server traffic to handle while the
    // lock is timed.
    pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop);
    const auto lockUs = timeCalls(calls, spacing, [&](int) {
        pa_threaded_mainloop_lock(loop);
        pa_threaded_mainloop_unlock(loop);
    });
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);

    SoundPlayer player;
    player.start();
    // Not timed: this first clip and the half second after it keep start-up work out of the
    // figures.
    player.play(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Each call cuts the clip started 1 ms before and starts the next one.
    const auto playUs = timeCalls(calls, spacing, [&](int i) { player.play(1 + i % 5); });

    std::printf("%-44s %9s %9s %9s\n", "time on the calling thread (us)", "p50", "p99", "max");
    report("SoundPlayer::play()", playUs);
    report("reference: empty function call", emptyUs);
    report("reference: pa_threaded_mainloop lock+unlock", lockUs);
    return 0;
}

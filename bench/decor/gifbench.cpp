// Times the GIF decoder on the panel's animation (or another stream):
//   bench_decor_gif [RUNS (2000)] [FILE (the compiled-in animation)]
//   bench_decor_gif once first|sixth|rest|whole [FILE]
// The first form prints key=value pairs: the median and least microseconds, over RUNS runs, of
// each step: loading with the first frame composed (first), loading with the frames up to the
// sixth composed, where the panel starts (sixth), composing the rest after the first (rest), and
// a whole load (whole). The second does one step once, after an untimed warm-up load, inside
// measuredStep(), for an instruction count under callgrind:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredStep*' ...
#include "gifmovie.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

enum class Step { First, Sixth, Rest, Whole };

constexpr const char *StepNames[] = {"first", "sixth", "rest", "whole"};

QByteArray readStream(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// For Step::Rest the movie already holds the first frame.
[[gnu::noinline]] bool measuredStep(GifMovie &movie, const QByteArray &stream, Step step)
{
    switch (step) {
    case Step::First:
        return movie.loadFirstFrame(stream);
    case Step::Sixth:
        return movie.loadFirstFrame(stream) && movie.composeThrough(5);
    case Step::Rest:
        return movie.composeThrough(movie.frameCount() - 1);
    case Step::Whole:
        return movie.loadFirstFrame(stream) && movie.composeThrough(movie.frameCount() - 1);
    }
    return false;
}

bool runStep(GifMovie &movie, const QByteArray &stream, Step step)
{
    if (step == Step::Rest && !movie.loadFirstFrame(stream))
        return false;
    return measuredStep(movie, stream, step);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool once = argc > 1 && QByteArrayView(argv[1]) == "once";
    const int fileArgument = once ? 3 : 2;
    const QString path = argc > fileArgument ? QString::fromLocal8Bit(argv[fileArgument])
                                             : QStringLiteral(":/animation/laugh.gif");
    const QByteArray stream = readStream(path);
    GifMovie probe;
    if (!probe.loadFirstFrame(stream) || !probe.composeThrough(probe.frameCount() - 1)) {
        std::fprintf(stderr, "%s does not load\n", qPrintable(path));
        return 1;
    }

    if (once) {
        const auto *name = std::find_if(std::begin(StepNames), std::end(StepNames), [&](const char *n) {
            return argc > 2 && QByteArrayView(argv[2]) == n;
        });
        if (name == std::end(StepNames)) {
            std::fprintf(stderr, "usage: %s once first|sixth|rest|whole [FILE]\n", argv[0]);
            return 2;
        }
        GifMovie movie;
        return runStep(movie, stream, Step(name - std::begin(StepNames))) ? 0 : 1;
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::printf("bytes=%lld frames=%d runs=%d", qlonglong(stream.size()), probe.frameCount(), runs);
    QElapsedTimer clock;
    for (Step step : {Step::First, Step::Sixth, Step::Rest, Step::Whole}) {
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            GifMovie movie;
            if (step == Step::Rest && !movie.loadFirstFrame(stream))
                return 1;
            clock.start();
            if (!measuredStep(movie, stream, step))
                return 1;
            times.append(double(clock.nsecsElapsed()) / 1e3);
        }
        const char *name = StepNames[int(step)];
        std::printf(" %s_us=%.1f %s_min_us=%.1f", name, median(times), name,
                    *std::min_element(times.cbegin(), times.cend()));
    }
    std::printf("\n");
    return 0;
}

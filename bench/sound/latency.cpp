// Two figures of the player beside a bare libpulse program, both measured by this harness in the
// same way and in the same run, at a 48 kHz null sink whose monitor it records:
//   bench_sound_latency PLAYER_PROGRAM BARE_PROGRAM [STARTS] [CUTS]
//
// Click to first sample. A start counts from just before its request is written to the program
// (one line on its stdin) to the arrival of the recorded chunk holding the first non-zero sample
// after silence, for a 0.3 s clip whose every sample is sound; the two programs alternate, STARTS
// times each. The monitor is recorded in fragments of 1 ms and each is timestamped as it
// arrives. The sink renders in blocks of well under a millisecond here, and a sample reaches the
// harness as soon as its block is rendered, so this is the time until the sink plays the sample
// plus the monitor's delivery delay, which is the same for both programs. (Counting samples
// against the sink's clock instead is thrown off by how far ahead of that clock the null sink
// renders, which varies.)
//
// The cut. Each of the program's five clips is cut by the next (5 by 1) CUTS times, around its
// loudest 10 ms, by each program: the player fades the cut clip out, the bare program ends its
// stream where it stands, as the player once did. The figure is the energy above 7 kHz in the
// loudest 10 ms (Hann-shaped, in steps of 2.5 ms) from 20 ms before the second request to 80 ms
// after it, which holds the cut and stops short of the second clip's sound (its leading 85 ms are
// zeros); beside it the same measure over the same span of the clip played alone, and over the
// whole clip alone.
//
// With GLIMO_BENCH_PULSE_SERVER set to a server's address, that server is measured (it must play
// to a null sink named glimo_null, its default) instead of a private PulseAudio server.
#include "clipsamples.h"
#include "highband.h"
#include "monitorrecorder.h"
#include "pulseserver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = MonitorRecorder::Clock;
using Ms = std::chrono::duration<double, std::milli>;
constexpr int RecordRate = 48000;
constexpr int RecordMs = RecordRate / 1000;
constexpr int ClipRate = 11025;
constexpr int SquareSamples = ClipRate * 3 / 10;
constexpr int Clips = 5;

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

    void request(int clip = 1) const
    {
        const std::string line = std::to_string(clip) + "\n";
        [[maybe_unused]] ssize_t n = ::write(in, line.data(), line.size());
    }

    ~Child()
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

QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray rawSamples(const QList<qint16> &samples)
{
    return {reinterpret_cast<const char *>(samples.constData()), samples.size() * qsizetype(sizeof(qint16))};
}

QList<qint16> toList(const std::vector<int16_t> &samples)
{
    return {samples.begin(), samples.end()};
}

qsizetype firstSound(const std::vector<int16_t> &samples)
{
    const auto found = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
    return found == samples.end() ? -1 : qsizetype(found - samples.begin());
}

// Click to first sample, in ms, for each of `starts` requests to each program in turn; a
// negative figure is a start whose sound did not come.
void measureStarts(MonitorRecorder &recorder, Child &player, Child &bare, int starts, std::vector<double> *playerMs,
                   std::vector<double> *bareMs)
{
    // One start of each first, not counted: it connects the player and warms both up.
    for (int i = -1; i < starts; ++i) {
        for (Child *child : {&player, &bare}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const size_t known = recorder.onsets();
            const auto sent = Clock::now();
            child->request();
            const auto onset = recorder.waitForOnset(known);
            if (i >= 0)
                (child == &player ? playerMs : bareMs)
                        ->push_back(onset == Clock::time_point() ? -1 : Ms(onset - sent).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(SquareSamples * 1000 / ClipRate + 150));
        }
    }
}

void reportStarts(const char *name, const std::vector<double> &list)
{
    std::vector<double> ms;
    std::copy_if(list.begin(), list.end(), std::back_inserter(ms), [](double m) { return m >= 0; });
    const auto missed = list.size() - ms.size();
    if (ms.empty()) {
        std::printf("%-44s %9s %9s %9s %9zu\n", name, "-", "-", "-", missed);
        return;
    }
    std::printf("%-44s %9.2f %9.2f %9.2f %9zu\n", name, median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), missed);
}

// A clip played alone, from its first sound on; empty if it was not heard.
std::vector<int16_t> playAlone(MonitorRecorder &recorder, Child &child, int clip)
{
    const long long from = recorder.samplesSoFar();
    const size_t known = recorder.onsets();
    child.request(clip);
    if (recorder.waitForOnset(known) == Clock::time_point() || !recorder.waitForSilence(RecordRate / 5))
        return {};
    std::vector<int16_t> recorded = recorder.samples(from, recorder.samplesSoFar());
    const qsizetype first = firstSound(recorded);
    if (first < 0)
        return {};
    recorded.erase(recorded.begin(), recorded.begin() + first);
    return recorded;
}

struct Cut
{
    double cutDb;      // around the cut
    double aloneDb;    // the clip alone, over the same span from its first sound
    double endMs;      // the cut clip's last sound, from the second request
};

// Clip `first` is played and, `afterMs` after its first sound arrived, cut by clip `second`.
bool cut(MonitorRecorder &recorder, Child &child, int first, int second, int afterMs,
         const std::vector<int16_t> &firstAlone, Cut *figures)
{
    constexpr long long Before = 20 * RecordMs, After = 80 * RecordMs;
    const long long from = recorder.samplesSoFar();
    const size_t known = recorder.onsets();
    child.request(first);
    const auto onset = recorder.waitForOnset(known);
    if (onset == Clock::time_point())
        return false;
    std::this_thread::sleep_until(onset + std::chrono::milliseconds(afterMs));
    const long long mark = recorder.samplesSoFar();
    child.request(second);
    if (!recorder.waitForSilence(RecordRate / 5))
        return false;
    const qsizetype firstHeard = firstSound(recorder.samples(from, mark));
    if (firstHeard < 0)
        return false;
    const std::vector<int16_t> around = recorder.samples(mark - Before, mark + After);
    figures->cutDb = HighBand::loudestDb(toList(around), RecordRate);
    const auto last = std::find_if(around.rbegin(), around.rend(), [](int16_t s) { return s != 0; });
    figures->endMs = double(around.rend() - last - Before) / RecordMs;
    const long long there = mark - (from + firstHeard);
    const auto span = [&](long long start, long long end) {
        start = std::clamp<long long>(start, 0, (long long)firstAlone.size());
        end = std::clamp<long long>(end, start, (long long)firstAlone.size());
        return QList<qint16>(firstAlone.begin() + start, firstAlone.begin() + end);
    };
    figures->aloneDb = HighBand::loudestDb(span(there - Before, there + After), RecordRate);
    return true;
}

// Where a clip is loudest: the middle of its loudest 10 ms, in ms from its first sound.
int loudestMs(const QList<qint16> &samples)
{
    const qsizetype first = PulseServer::firstSound(samples);
    const qsizetype length = ClipRate / 100;
    qsizetype best = first;
    double bestEnergy = -1;
    for (qsizetype start = first; start + length <= samples.size(); start += length / 4) {
        double energy = 0;
        for (qsizetype i = start; i < start + length; ++i)
            energy += double(samples[i]) * samples[i];
        if (energy > bestEnergy) {
            bestEnergy = energy;
            best = start;
        }
    }
    return int((best + length / 2 - first) * 1000 / ClipRate);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PLAYER_PROGRAM BARE_PROGRAM [STARTS] [CUTS]\n", argv[0]);
        return 2;
    }
    const int starts = argc > 3 ? std::atoi(argv[3]) : 20;
    const int cuts = argc > 4 ? std::atoi(argv[4]) : 3;

    std::unique_ptr<PulseServer> server;
    if (qEnvironmentVariableIsEmpty("GLIMO_BENCH_PULSE_SERVER")) {
        server = std::make_unique<PulseServer>(RecordRate, 2);
        if (!server->start()) {
            std::fprintf(stderr, "%s\n", qPrintable(server->errorString()));
            return 1;
        }
        server->exportToThisProcess();
    } else {
        qputenv("PULSE_SERVER", qgetenv("GLIMO_BENCH_PULSE_SERVER"));
    }

    // A 0.3 s clip whose every sample is sound, for both programs; the five clips as raw samples.
    QTemporaryDir dir;
    QByteArray pcm8;
    QList<qint16> square;
    for (int i = 0; i < SquareSamples; ++i) {
        const auto u = quint8(i % 20 < 10 ? 200 : 56);
        pcm8.append(char(u));
        square.append(qint16((int(u) - 128) * 256));
    }
    const QByteArray fmt = le16(1) + le16(1) + le32(ClipRate) + le32(ClipRate) + le16(1) + le16(8);
    const QByteArray chunks = "fmt " + le32(16) + fmt + "data" + le32(quint32(pcm8.size())) + pcm8;
    if (!writeFile(dir.filePath(QStringLiteral("1.wav")), "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks)
        || !writeFile(dir.filePath(QStringLiteral("square.raw")), rawSamples(square))) {
        std::fprintf(stderr, "cannot write the clips\n");
        return 1;
    }
    std::vector<std::string> bareCutArgs = {argv[2], std::to_string(ClipRate)};
    int loudest[Clips];
    for (int n = 1; n <= Clips; ++n) {
        const QList<qint16> samples = ClipSamples::of(n);
        const QString raw = dir.filePath(QStringLiteral("%1.raw").arg(n));
        if (samples.isEmpty() || !writeFile(raw, rawSamples(samples))) {
            std::fprintf(stderr, "cannot read clip %d\n", n);
            return 1;
        }
        bareCutArgs.push_back(raw.toStdString());
        loudest[n - 1] = loudestMs(samples);
    }

    MonitorRecorder recorder(RecordRate, "glimo_null.monitor");
    if (!recorder.start()) {
        std::fprintf(stderr, "cannot record the null sink\n");
        return 1;
    }

    std::vector<double> playerMs, bareMs;
    {
        Child player, bare;
        if (!player.spawn({argv[1], dir.path().toStdString()})
            || !bare.spawn({argv[2], std::to_string(ClipRate), dir.filePath(QStringLiteral("square.raw")).toStdString()})) {
            std::fprintf(stderr, "cannot start the programs under test\n");
            return 1;
        }
        measureStarts(recorder, player, bare, starts, &playerMs, &bareMs);
    }
    std::printf("%-44s %9s %9s %9s %9s\n", "click to first sample at the sink (ms)", "median", "min", "max", "missed");
    reportStarts("SoundPlayer", playerMs);
    reportStarts("reference: bare libpulse program", bareMs);
    const auto heard = [](std::vector<double> v) {
        v.erase(std::remove_if(v.begin(), v.end(), [](double m) { return m < 0; }), v.end());
        return v;
    };
    const auto playerHeard = heard(playerMs), bareHeard = heard(bareMs);
    if (!playerHeard.empty() && !bareHeard.empty())
        std::printf("%-44s %+9.2f   (goal <= +2 ms)\n", "difference of medians", median(playerHeard) - median(bareHeard));

    Child player, bare;
    if (!player.spawn({argv[1], GLIMO_CLIP_DIR}) || !bare.spawn(bareCutArgs)) {
        std::fprintf(stderr, "cannot start the programs under test\n");
        return 1;
    }
    std::printf("\n%-44s %9s %9s %9s %9s\n", "cut: dB above 7 kHz, loudest 10 ms", "alone", "there", "player", "bare");
    double worstPlayer = -200, worstBare = -200;
    std::vector<double> playerEndMs, bareEndMs;
    int failed = 0;
    playAlone(recorder, player, 1); // connects the player; the bare program is connected already
    for (int first = 1; first <= Clips; ++first) {
        const int second = first % Clips + 1;
        const std::vector<int16_t> alone = playAlone(recorder, player, first);
        if (alone.empty()) {
            ++failed;
            continue;
        }
        double there = -200, playerDb = -200, bareDb = -200;
        for (int i = 0; i < cuts; ++i) {
            // Spread over 30 ms around the loudest point; the player's fade starts some 20 ms later.
            const int afterMs = std::max(0, loudest[first - 1] - 20 + (cuts > 1 ? 30 * i / (cuts - 1) - 15 : 0));
            for (Child *child : {&player, &bare}) {
                Cut figures;
                if (!cut(recorder, *child, first, second, afterMs, alone, &figures)) {
                    ++failed;
                    continue;
                }
                there = std::max(there, figures.aloneDb);
                (child == &player ? playerEndMs : bareEndMs).push_back(figures.endMs);
                double &worst = child == &player ? worstPlayer : worstBare;
                worst = std::max(worst, figures.cutDb - figures.aloneDb);
                (child == &player ? playerDb : bareDb) = std::max(child == &player ? playerDb : bareDb, figures.cutDb);
            }
        }
        char name[64];
        std::snprintf(name, sizeof name, "clip %d cut by %d (%d cuts each)", first, second, cuts);
        std::printf("%-44s %9.1f %9.1f %9.1f %9.1f\n", name, HighBand::loudestDb(toList(alone), RecordRate), there,
                    playerDb, bareDb);
    }
    std::printf("%-44s %+9.1f   (goal: within a few dB)\n", "player: worst cut above the clip there", worstPlayer);
    std::printf("%-44s %+9.1f\n", "bare program: worst cut above the clip there", worstBare);
    // Where the cut clip fell silent: the span measured must hold the whole cut.
    if (!playerEndMs.empty() && !bareEndMs.empty())
        std::printf("%-44s %9.1f %9.1f   (player, bare; median, latest %.1f)\n", "cut clip's last sound, ms after the request",
                    median(playerEndMs), median(bareEndMs),
                    std::max(*std::max_element(playerEndMs.begin(), playerEndMs.end()),
                             *std::max_element(bareEndMs.begin(), bareEndMs.end())));
    if (recorder.overflowed() || failed) {
        std::fprintf(stderr, "no usable measurement (%d cuts not heard, overflow %d)\n", failed, int(recorder.overflowed()));
        return 1;
    }
    return playerHeard.empty() || bareHeard.empty() ? 1 : 0;
}

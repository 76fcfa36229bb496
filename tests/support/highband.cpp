/*
 * Measures how much of a signal lies above a frequency with a plain discrete Fourier transform
 * over a Hann-shaped window. loudestDb() slides that window along the recording and keeps the
 * highest figure from energyDb(); -200 dB stands for no energy.
 */
#include "highband.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace HighBand {

double energyDb(const QList<qint16> &samples, int rate, qsizetype start, qsizetype length, double from)
{
    std::vector<double> shaped(size_t(length), 0.0);
    double windowPower = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(length));
        windowPower += w * w;
        // Positions outside the recording stay zero, so a window may overhang either end.
        if (start + i >= 0 && start + i < samples.size())
            shaped[size_t(i)] = w * samples[start + i] / 32768.0;
    }
    double energy = 0;
    // Bin k stands for k * rate / length Hz: at 44100 Hz with 441 samples, 7000 Hz is bin 70 and
    // the sum runs to bin 220.
    for (qsizetype k = qsizetype(std::ceil(from * double(length) / rate)); k <= length / 2; ++k) {
        double re = 0, im = 0;
        for (qsizetype i = 0; i < length; ++i) {
            const double phase = 2 * std::numbers::pi * double(k) * double(i) / double(length);
            re += shaped[size_t(i)] * std::cos(phase);
            im -= shaped[size_t(i)] * std::sin(phase);
        }
        // Doubled to count the mirrored bin above length / 2.
        energy += 2 * (re * re + im * im);
    }
    // A full-scale sine gives (length/2)^2 times the window's mean power in its bin pair.
    const double reference = 0.5 * windowPower * double(length);
    return energy > 0 ? 10 * std::log10(energy / reference) : -200.0;
}

double loudestDb(const QList<qint16> &samples, int rate, double from)
{
    const qsizetype length = rate / 100;
    double loudest = -200.0;
    for (qsizetype start = 0; start + length <= samples.size(); start += rate / 400)
        loudest = std::max(loudest, energyDb(samples, rate, start, length, from));
    return loudest;
}

} // namespace HighBand

/*
 * Computes a clip's integrated loudness from samples held in memory. integrated() runs them
 * through two biquads in series, with coefficients worked out for the given rate, then reduces the
 * result to block mean squares and averages those that pass two gates. Averaging is done on mean
 * squares; decibels serve only for the gate comparisons and the result.
 */
#include "loudnessmeter.h"

#include <cmath>
#include <numbers>

namespace {

// The analogue shelf and high-pass the recommendation's 48 kHz coefficients come from, brought
// to other rates by the bilinear transform.
constexpr double ShelfFrequency = 1681.974450955533;
constexpr double ShelfGainDb = 3.999843853973347;
constexpr double ShelfQ = 0.7071752369554196;
constexpr double HighPassFrequency = 38.13547087602444;
constexpr double HighPassQ = 0.5003270373238773;

constexpr double BlockSeconds = 0.4;
constexpr double StepSeconds = 0.1;
constexpr double AbsoluteGate = -70.0;
constexpr double RelativeGate = -10.0;

double loudnessOf(double meanSquare)
{
    // Silence becomes minus infinity, which lies under every gate; a mean square of 1 gives
    // -0.691.
    return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : -HUGE_VAL;
}

std::vector<double> filtered(const std::vector<double> &in, const LoudnessMeter::Biquad &f)
{
    std::vector<double> out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const double y = f.b0 * in[i] + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = in[i];
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
    return out;
}

} // namespace

LoudnessMeter::Biquad LoudnessMeter::shelf(int rate)
{
    // The tangent keeps the corner frequency in place at this rate, which must exceed twice that
    // frequency.
    const double k = std::tan(std::numbers::pi * ShelfFrequency / rate);
    const double vh = std::pow(10.0, ShelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / ShelfQ + k * k;
    // Dividing by a0 makes the leading feedback coefficient 1, as filtered() assumes.
    return {(vh + vb * k / ShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / ShelfQ + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / ShelfQ + k * k) / a0};
}

LoudnessMeter::Biquad LoudnessMeter::highPass(int rate)
{
    const double k = std::tan(std::numbers::pi * HighPassFrequency / rate);
    const double a0 = 1.0 + k / HighPassQ + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / HighPassQ + k * k) / a0};
}

double LoudnessMeter::integrated(const std::vector<double> &samples, int rate)
{
    const std::vector<double> weighted = filtered(filtered(samples, shelf(rate)), highPass(rate));

    const auto block = size_t(std::lround(BlockSeconds * rate));
    std::vector<double> blocks; // mean squares
    for (int j = 0;; ++j) {
        // Each start is rounded from j afresh, so rounding errors don't add up: at 11025 Hz the
        // starts are 0, 1103, 2205.
        const auto start = size_t(std::lround(j * StepSeconds * rate));
        // An incomplete last block is dropped.
        if (start + block > weighted.size())
            break;
        double sum = 0;
        for (size_t i = start; i < start + block; ++i)
            sum += weighted[i] * weighted[i];
        blocks.push_back(sum / double(block));
    }

    const auto gatedMean = [&blocks](double gate) {
        double sum = 0;
        int count = 0;
        for (const double z : blocks) {
            if (loudnessOf(z) > gate) {
                sum += z;
                ++count;
            }
        }
        return count ? sum / count : 0.0;
    };
    const double ungated = gatedMean(AbsoluteGate);
    if (ungated <= 0)
        return -HUGE_VAL;
    // The second gate follows from the first mean: -20 there puts it at -30.
    return loudnessOf(gatedMean(loudnessOf(ungated) + RelativeGate));
}

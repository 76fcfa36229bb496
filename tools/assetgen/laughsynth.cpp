/*
 * Synthesises a laugh as 8-bit samples from a LaughStyle. render() first plans the syllables, then
 * runs a source of glottal pulses and noise through a chain of resonators at four times the clip's
 * rate. samples() filters and thins that signal to the clip's rate, removes any offset, levels it
 * by loudness and rounds it to bytes. All variation comes from generators seeded by the style, so
 * adding, removing or reordering random draws changes the sound of existing styles.
 */
#include "laughsynth.h"

#include "loudnessmeter.h"
#include "random.h"
#include "wavewriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
// Rendering runs at 4 x 11025 = 44100 Hz, which leaves room above the clip's band for samples() to
// filter away.
constexpr int Oversampling = 4;
constexpr double RenderRate = double(WaveWriter::SampleRate) * Oversampling;

// Two-pole resonator with unity gain at 0 Hz.
class Resonator
{
public:
    // Changes only the coefficients and keeps the two past outputs, so render() can retune at each
    // sample without restarting the resonance. A positive bandwidth keeps r below 1, which makes
    // the ringing die away.
    void set(double frequency, double bandwidth)
    {
        const double r = std::exp(-Pi * bandwidth / RenderRate);
        m_c = -r * r;
        m_b = 2.0 * r * std::cos(2.0 * Pi * frequency / RenderRate);
        // Makes the gain at 0 Hz, a / (1 - b - c), equal to 1.
        m_a = 1.0 - m_b - m_c;
    }
    double process(double x)
    {
        const double y = m_a * x + m_b * m_y1 + m_c * m_y2;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    double m_a = 1, m_b = 0, m_c = 0, m_y1 = 0, m_y2 = 0;
};

// The plan for one "ha". Times are in seconds from the start of the clip.
struct Syllable
{
    double start;     // breath begins
    double voiceOn;   // vowel begins
    double voiceOff;  // vowel has died away
    double pitch;     // Hz at the vowel's beginning
    double loudness;
    double formantScale;
    double wheezeOn;
    double wheezeOff;
};

// Eases from 0 to 1 with a flat slope at both ends; outside 0..1 the input is clamped, so callers
// may pass times before or after the fade.
double smoothStep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// Glottal flow over one period (phase 0..1): a smooth opening, a faster
// closing, then the closed phase.
double glottalFlow(double phase, double openQuotient)
{
    // With an open quotient of 0.6 the flow rises until phase 0.372, falls until 0.6 and is zero
    // for the rest.
    const double opening = 0.62 * openQuotient;
    const double closing = 0.38 * openQuotient;
    if (phase < opening)
        return 0.5 * (1.0 - std::cos(Pi * phase / opening));
    if (phase < opening + closing)
        return std::cos(0.5 * Pi * (phase - opening) / closing);
    return 0.0;
}

std::vector<double> lowPassTaps()
{
    // Windowed sinc, cut off a little below the Nyquist frequency of the clip.
    constexpr int Length = 97;
    const double cutoff = 4700.0 / RenderRate;
    std::vector<double> taps(Length);
    double sum = 0;
    for (int i = 0; i < Length; ++i) {
        // Counts from the middle tap, -48 to 48, so the filter is symmetric.
        const double m = i - (Length - 1) / 2.0;
        // The middle tap uses the limit of the sinc, since the formula would divide zero by zero
        // there.
        const double sinc = m == 0 ? 2 * cutoff : std::sin(2 * Pi * cutoff * m) / (Pi * m);
        const double window = 0.42 - 0.5 * std::cos(2 * Pi * i / (Length - 1))
                              + 0.08 * std::cos(4 * Pi * i / (Length - 1));
        taps[i] = sinc * window;
        sum += taps[i];
    }
    // With a sum of 1 the filter leaves the level of low frequencies unchanged.
    for (double &t : taps)
        t /= sum;
    return taps;
}

} // namespace

LaughSynth::LaughSynth(const LaughStyle &style)
    : m_style(style)
{
}

// Works in two passes over one random generator: the syllable plan, then the samples at
// RenderRate.
std::vector<double> LaughSynth::render() const
{
    const LaughStyle &s = m_style;
    Random random(s.seed);

    std::vector<Syllable> plan;
    double t = s.onset;
    double period = s.period;
    for (int k = 0; k < s.syllables; ++k) {
        // Runs from 0 at the first syllable to 1 at the last; a single syllable stays at 0 instead
        // of dividing by zero.
        const double progress = s.syllables > 1 ? double(k) / (s.syllables - 1) : 0.0;
        Syllable syl;
        syl.start = t;
        syl.voiceOn = t + s.breath * (1.0 + 0.12 * random.symmetric());
        double voiced = s.voiced * (1.0 + 0.1 * random.symmetric());
        if (k == 0)
            voiced *= s.firstStretch;
        syl.voiceOff = syl.voiceOn + voiced;
        // Interpolates by ratio: halfway from 200 to 150 Hz is about 173 Hz, before the random
        // part.
        syl.pitch = s.pitchStart * std::pow(s.pitchEnd / s.pitchStart, progress)
                    * (1.0 + 0.03 * random.symmetric());
        syl.loudness = std::pow(s.decay, k) * (1.0 + 0.08 * random.symmetric());
        syl.formantScale = 1.0 + 0.03 * random.symmetric();
        syl.wheezeOn = syl.voiceOff + 0.01;
        syl.wheezeOff = syl.wheezeOn + s.wheezeLength * (1.0 + 0.15 * random.symmetric());
        // A syllable that would be cut off by the end of the clip is left out.
        const double end = std::max(syl.voiceOff, s.wheeze > 0 ? syl.wheezeOff : 0.0);
        // Leaves 0.02 seconds free at the end. The break also drops all later syllables.
        if (end > double(s.sampleCount) / WaveWriter::SampleRate - 0.02)
            break;
        plan.push_back(syl);
        // The first syllable's extra length is added to its period, so a stretched vowel delays
        // the next breath. Leaving out the random parts, a 0.1 s vowel stretched to 0.2 s moves
        // the next start from 0.2 to 0.3 s later.
        t += (k == 0 ? period + voiced - s.voiced : period) * (1.0 + 0.06 * random.symmetric());
        period *= s.periodGrowth;
    }

    const int length = s.sampleCount * Oversampling;
    std::vector<double> out(length, 0.0);

    Resonator tract[4];
    Resonator whistle[2];
    double phase = 0;
    double previousFlow = 0;
    double periodFactor = 1;
    double pulseLoudness = 1;
    int pulseCount = 0;
    int current = -1;
    double lowBand = 0;
    const double lowBandPole = std::exp(-2.0 * Pi * 1000.0 / RenderRate);

    for (int n = 0; n < length; ++n) {
        const double time = n / RenderRate;
        while (current + 1 < int(plan.size()) && time >= plan[current + 1].start)
            ++current;
        // The samples before the first breath stay at zero.
        if (current < 0)
            continue;
        const Syllable &syl = plan[current];

        const double breathLength = syl.voiceOn - syl.start;
        const double voicedLength = syl.voiceOff - syl.voiceOn;
        const double sinceVoice = time - syl.voiceOn;

        // The "h": rises through the breath, hands over to the vowel.
        double aspiration = 0;
        // Climbs from a quarter to full strength in the first 70% of the breath, then fades within
        // 35 ms of the vowel's start.
        if (time < syl.voiceOn)
            aspiration = 0.25 + 0.75 * smoothStep((time - syl.start) / (0.7 * breathLength));
        else
            aspiration = 1.0 - smoothStep(sinceVoice / 0.035);
        aspiration *= s.aspiration * syl.loudness;

        // The vowel: quick attack, then dying away with falling pitch.
        double voice = 0;
        if (sinceVoice >= 0 && time < syl.voiceOff) {
            const double u = sinceVoice / voicedLength;
            const double attack = smoothStep(sinceVoice / 0.015);
            const double release = 1.0 - smoothStep((u - 0.45) / 0.55);
            voice = attack * release * (1.0 - 0.35 * u) * syl.loudness;
        }

        // Clamped, so the pitch rests at its starting value during the breath and at its final
        // value after the vowel.
        const double u = std::clamp(sinceVoice / voicedLength, 0.0, 1.0);
        const double pitch = syl.pitch * std::pow(s.pitchFall, u) * periodFactor;

        // The phase runs on while the voice is silent, so no jump arises between syllables. At 200
        // Hz one period takes 220.5 steps.
        phase += pitch / RenderRate;
        if (phase >= 1.0) {
            phase -= 1.0;
            ++pulseCount;
            // Jitter, shimmer and creak are renewed only at a period's start, so each pulse keeps
            // one pitch factor and one loudness. Creak weakens every odd-numbered pulse.
            periodFactor = 1.0 + s.jitter * random.symmetric();
            pulseLoudness = 1.0 + s.shimmer * random.symmetric();
            if (s.creak > 0 && (pulseCount & 1))
                pulseLoudness *= 1.0 - s.creak;
        }
        const double flow = glottalFlow(phase, s.openQuotient);
        // The slope is measured per period rather than per second, so a higher pitch does not by
        // itself make the pulses stronger.
        const double flowSlope = (flow - previousFlow) * RenderRate / pitch;
        previousFlow = flow;

        const double noise = random.noise();
        double excitation = voice * pulseLoudness * flowSlope * 0.35
                            + voice * s.breathiness * noise * (0.3 + flow)
                            + aspiration * noise;

        // The four formants are in series, each filtering the last one's output. The first sinks
        // by 8% over the vowel, and all are broader during the breath.
        for (int i = 0; i < 4; ++i)
            tract[i].set(s.formants[i] * syl.formantScale * (i == 0 ? 1.0 - 0.08 * u : 1.0),
                         s.bandwidths[i] * (time < syl.voiceOn ? 1.6 : 1.0));
        double y = excitation;
        for (Resonator &r : tract)
            y = r.process(y);

        // Squeaky intake of breath after the vowel.
        if (s.wheeze > 0 && time >= syl.wheezeOn && time < syl.wheezeOff) {
            const double w = (time - syl.wheezeOn) / (syl.wheezeOff - syl.wheezeOn);
            // The squared sine starts and ends at zero, so the wheeze has no click at its edges.
            const double env = std::sin(Pi * w) * std::sin(Pi * w) * s.wheeze * syl.loudness;
            whistle[0].set(s.wheezePitch * (1.0 + 0.12 * w), 60);
            whistle[1].set(s.wheezePitch * 0.55, 140);
            const double hiss = random.noise();
            y += env * (whistle[0].process(hiss) * 0.8 + whistle[1].process(hiss) * 0.3);
        } else {
            // Feeding zeros lets the whistles ring out unheard; otherwise the old ringing would be
            // frozen and return with the next wheeze.
            whistle[0].process(0);
            whistle[1].process(0);
        }
        // A one-pole low-pass at about 1 kHz. What it leaves over is added again, so a brightness
        // of 3 brings the highest frequencies to about four times their level.
        lowBand = (1.0 - lowBandPole) * y + lowBandPole * lowBand;
        out[n] = y + s.brightness * (y - lowBand);
    }
    return out;
}

std::vector<std::uint8_t> LaughSynth::samples() const
{
    const std::vector<double> rendered = render();
    const std::vector<double> taps = lowPassTaps();
    const int half = int(taps.size()) / 2;

    std::vector<double> clip(m_style.sampleCount, 0.0);
    double previousIn = 0, previousOut = 0;
    for (int i = 0; i < m_style.sampleCount; ++i) {
        // The filter is worked out only at every fourth rendered sample, centred on it; points
        // beyond either end count as silence.
        const int centre = i * Oversampling;
        double acc = 0;
        for (int k = 0; k < int(taps.size()); ++k) {
            const int j = centre + k - half;
            if (j >= 0 && j < int(rendered.size()))
                acc += taps[k] * rendered[j];
        }
        // Remove any offset: the clip must rest on the silence level.
        const double y = acc - previousIn + 0.995 * previousOut;
        previousIn = acc;
        previousOut = y;
        clip[i] = y;
    }

    // Levelled by loudness, not by peak: clips of one peak level sound louder or softer by how
    // their energy is spread over time and frequency.
    const double loudness = LoudnessMeter::integrated(clip, WaveWriter::SampleRate);
    // Without a finite loudness no gain can be worked out.
    if (!std::isfinite(loudness))
        return {};
    // A clip measured at -25 needs 6 dB more, a factor of about 2, giving a gain of about 255
    // steps.
    const double gain = 128.0 * std::pow(10.0, (Loudness - loudness) / 20.0);
    double peak = 0;
    for (double v : clip)
        peak = std::max(peak, std::abs(v) * gain);
    // The limit leaves room for the noise added below: 128 + 126 + 0.45 still rounds to 254.
    if (peak > 126.0)
        return {};

    // Mixes the seed so that this noise starts from another state than render() does. Less than
    // half a step strong, it blurs the rounding error of quiet passages.
    Random room(m_style.seed ^ 0x5DEECE66Dull);
    std::vector<std::uint8_t> bytes(clip.size());
    for (size_t i = 0; i < clip.size(); ++i) {
        const double v = 128.0 + clip[i] * gain + 0.45 * room.noise();
        bytes[i] = std::uint8_t(std::clamp(std::lround(v), 1L, 254L));
    }
    return bytes;
}

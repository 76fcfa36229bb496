#pragma once

#include <cstdint>
#include <vector>

// The character of one laugh: rhythm, voice and vowel of its "ha" syllables.
struct LaughStyle
{
    int sampleCount = 0;       // length of the clip at 11025 Hz
    std::uint64_t seed = 1;

    double onset = 0.085;      // seconds of silence before the first breath
    int syllables = 5;
    double period = 0.2;       // seconds from one syllable's breath to the next
    double periodGrowth = 1.0; // the rhythm slows (> 1) or hurries (< 1)
    double breath = 0.04;      // length of the breathy "h"
    double voiced = 0.1;       // length of the vowel
    double firstStretch = 1.0; // the first vowel is held this much longer

    double pitchStart = 200;   // Hz at the first syllable
    double pitchEnd = 150;     // Hz at the last syllable
    double pitchFall = 0.85;   // end / start of the pitch inside one syllable

    double formants[4] = {700, 1200, 2500, 3400};
    double bandwidths[4] = {90, 100, 150, 220};

    double openQuotient = 0.6; // open part of each glottal period
    double breathiness = 0.1;  // aspiration mixed into the voice
    double aspiration = 0.3;   // loudness of the "h"
    double jitter = 0.01;      // random period variation
    double shimmer = 0.05;     // random pulse loudness variation
    double creak = 0.0;        // alternating pulse loudness: a harsh, rattling voice
    double decay = 0.85;       // loudness ratio from one syllable to the next

    double wheeze = 0.0;       // loudness of a squeaky intake of breath after each syllable
    double wheezeLength = 0.08;
    double wheezePitch = 1900; // centre of the whistling resonance

    double brightness = 3.0;   // extra gain above about 1 kHz: an open, bright mouth
};

class LaughSynth
{
public:
    // Every clip is levelled to this integrated loudness (EBU R 128), full scale being the
    // 8-bit samples' 128 steps either side of silence.
    static constexpr double Loudness = -19.0;

    explicit LaughSynth(const LaughStyle &style);

    // The clip's 8-bit samples; empty if, at the loudness, its peaks would reach full scale.
    std::vector<std::uint8_t> samples() const;

private:
    std::vector<double> render() const;

    LaughStyle m_style;
};

#pragma once

#include <vector>

// Loudness of a mono clip as EBU R 128 and ITU-R BS.1770 measure it: K-weighting (a high shelf
// and a high-pass filter, made for the clip's sample rate), mean square over 400 ms blocks that
// overlap by three quarters, then the absolute gate (-70 LUFS) and the relative gate (10 LU under
// the loudness of the blocks that pass the first). Samples are fractions of full scale.
//
// The asset generator levels the clips with it and the tests check them with it; being ours, it
// gives the same figures, and so the same clips, with every build.
class LoudnessMeter
{
public:
    // One second-order section: y = b0 x + b1 x[-1] + b2 x[-2] - a1 y[-1] - a2 y[-2].
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };
    static Biquad shelf(int rate);
    static Biquad highPass(int rate);

    // Integrated loudness in LUFS; -HUGE_VAL when no block passes the gates (silence, or a
    // clip shorter than one block).
    static double integrated(const std::vector<double> &samples, int rate);
};

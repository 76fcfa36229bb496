#ifndef WAVEWRITER_H
#define WAVEWRITER_H

#include <QByteArray>
#include <vector>
#include <cstdint>

// A RIFF WAVE file: 8-bit unsigned mono PCM at 11025 Hz, a data chunk padded
// to an even length and an INFO list carrying the creation date.
class WaveWriter
{
public:
    static constexpr int SampleRate = 11025;

    static QByteArray waveFile(const std::vector<std::uint8_t> &samples);
};

#endif

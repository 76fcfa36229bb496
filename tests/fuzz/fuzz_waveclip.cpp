#include "waveclip.h"

#include <cstdint>
#include <cstdlib>

// Whatever the bytes, the reader gives back a clip it could hand to the sound server, or no
// clip and the reason.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto wave = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const WaveClip clip = WaveClip::fromWave(wave, &error);
    if (clip.isNull()) {
        if (error.isEmpty())
            std::abort();
    } else if (clip.sampleRate() <= 0 || clip.sampleCount() <= 0 || clip.sampleCount() > wave.size()) {
        std::abort();
    }
    return 0;
}

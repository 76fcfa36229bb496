#include "gifmovie.h"

#include <cstdint>
#include <cstdlib>

// Whatever the bytes, the movie either holds frames that all fit its screen, or nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GifMovie movie;
    // As the panel loads it: the first frame, then the rest.
    const bool loaded = movie.loadFirstFrame(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)))
        && movie.composeThrough(movie.frameCount() - 1);
    if (loaded == movie.isEmpty())
        std::abort();
    const QRect screen(QPoint(0, 0), movie.size());
    for (int i = 0; i < movie.frameCount(); ++i) {
        const QRect changed = movie.changedRect(i);
        if (movie.frame(i).size() != movie.size() || movie.displayTime(i) < 50
            || (!changed.isNull() && !screen.contains(changed)))
            std::abort();
    }
    return 0;
}

/*
 * Encodes frames of palette indices as a GIF in memory by means of giflib. writeGif() opens an
 * encoder whose output callback appends to a byte array, and writeStream() sends the screen
 * description with the global palette, the optional loop block and then the frames. The order of
 * these calls is the order of the blocks in the file. Each step reports success, and the first
 * failure ends the writing.
 */
#include "gifwriter.h"

#include <gif_lib.h>

#include <vector>

namespace {

// giflib's output callback. UserData is the byte array handed to EGifOpen; returning the full
// length tells the library that everything was written.
int appendBytes(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Rows of an image in the order they are stored.
std::vector<int> storedRows(int height, bool interlaced)
{
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // Four passes fill in the gaps: a height of 10 gives rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            rows.push_back(y);
    return rows;
}

bool writeFrame(GifFileType *gif, const GifFrame &frame)
{
    // The control block applies to the image that follows it, so it must be written before the
    // image description.
    if (frame.control) {
        GraphicsControlBlock gcb{frame.disposal, false, frame.delay, frame.transparentIndex};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
            return false;
    }
    const QRect &r = frame.rect;
    // The null colour map makes the frame use the stream's global palette.
    if (EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), frame.interlaced, nullptr) != GIF_OK)
        return false;
    std::vector<GifPixelType> line(size_t(r.width()));
    for (int y : storedRows(r.height(), frame.interlaced)) {
        // pixels runs row by row from the top, whatever the storing order. value() yields index 0
        // where the list is too short.
        for (int x = 0; x < r.width(); ++x)
            line[size_t(x)] = GifPixelType(frame.pixels.value(y * r.width() + x));
        if (EGifPutLine(gif, line.data(), r.width()) != GIF_OK)
            return false;
    }
    return true;
}

bool writeStream(GifFileType *gif, const GifStream &stream, const QList<GifFrame> &frames)
{
    std::vector<GifColorType> colours;
    for (QRgb c : stream.palette)
        colours.push_back(GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    // GIF colour tables have a power of two as their size, and giflib refuses to make others. Five
    // colours are filled up with black to eight.
    while (colours.size() < (size_t(1) << GifBitSize(int(colours.size()))))
        colours.push_back(GifColorType{0, 0, 0});
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
    if (!map)
        return false;

    EGifSetGifVersion(gif, true);
    gif->AspectByte = GifByteType(stream.aspect);
    bool ok = EGifPutScreenDesc(gif, stream.screen.width(), stream.screen.height(), map->BitsPerPixel,
                                stream.background, map)
            == GIF_OK;
    // The encoder has made its own copy of the map, so this one is freed whether or not the call
    // succeeded.
    GifFreeMapObject(map);

    if (ok && stream.loop) {
        const GifByteType loopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // Sub-block number 1, then a 16-bit repeat count whose 0 means without end.
        const GifByteType loopForever[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
                && EGifPutExtensionBlock(gif, sizeof loopName, loopName) == GIF_OK
                && EGifPutExtensionBlock(gif, sizeof loopForever, loopForever) == GIF_OK
                && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const GifFrame &frame : frames) {
        if (!ok)
            break;
        ok = writeFrame(gif, frame);
    }
    return ok;
}

} // namespace

QByteArray writeGif(const GifStream &stream, const QList<GifFrame> &frames, QString *error)
{
    QByteArray out;
    int status = 0;
    GifFileType *gif = EGifOpen(&out, appendBytes, &status);
    if (!gif) {
        if (error)
            *error = QString::fromUtf8(GifErrorString(status));
        return {};
    }
    const bool ok = writeStream(gif, stream, frames);
    // Read now, because closing frees the encoder.
    const int writeError = gif->Error;
    // Closing comes first in the condition so that it also happens after a failed write. The error
    // of that write is then the one reported, not the status from closing.
    if (EGifCloseFile(gif, &status) != GIF_OK || !ok) {
        if (error)
            *error = QString::fromUtf8(GifErrorString(ok ? status : writeError));
        return {};
    }
    // The pixel aspect byte is part of the stream's fixed header; some library versions always
    // write 0 there.
    if (stream.aspect && out.size() > 12)
        out[12] = char(stream.aspect);
    return out;
}

// Shorter form for streams that need only a size and a palette. It passes no error string, so a
// failure shows only as an empty result.
QByteArray writeGif(const QSize &screen, const QList<QRgb> &palette, const QList<GifFrame> &frames)
{
    GifStream stream;
    stream.screen = screen;
    stream.palette = palette;
    return writeGif(stream, frames);
}

GifFrame solidFrame(const QRect &rect, int index)
{
    GifFrame frame;
    frame.rect = rect;
    // One index for each pixel of the rectangle, the amount writeFrame() reads.
    frame.pixels = QList<int>(rect.width() * rect.height(), index);
    return frame;
}

/*
 * Encodes the animation with giflib into a byte array instead of a file. gifFile opens the encoder
 * on a callback that appends to the result, lets writeStream emit the blocks, and closes it. The
 * format fixes the order: screen description with the global palette, loop block, then for each
 * frame its control block, description and lines. A failed step stops the rest, and the caller
 * gets an empty array and a message.
 */
#include "gifwriter.h"

#include <gif_lib.h>

#include <vector>

namespace {

int appendBytes(GifFileType *gif, const GifByteType *data, int length)
{
    auto *out = static_cast<QByteArray *>(gif->UserData);
    out->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Rows of an interlaced image in the order they are stored.
std::vector<int> interlacedRows(int height)
{
    std::vector<int> rows;
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    // For 10 rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            rows.push_back(y);
    return rows;
}

bool writeStream(GifFileType *gif, const GifWriter::Settings &settings,
                 const QList<LaughAnimation::Frame> &frames)
{
    std::vector<GifColorType> colours;
    for (QRgb c : settings.palette)
        colours.push_back(GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
    if (!map)
        return false;

    EGifSetGifVersion(gif, true);
    gif->AspectByte = 1;
    bool ok = EGifPutScreenDesc(gif, settings.width, settings.height, 6, settings.background, map) == GIF_OK;
    // The screen description keeps its own copy, so the map is released on success and failure
    // alike.
    GifFreeMapObject(map);

    const GifByteType loopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loopForever[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
         && EGifPutExtensionBlock(gif, sizeof loopName, loopName) == GIF_OK
         && EGifPutExtensionBlock(gif, sizeof loopForever, loopForever) == GIF_OK
         && EGifPutExtensionTrailer(gif) == GIF_OK;

    for (const LaughAnimation::Frame &frame : frames) {
        if (!ok)
            break;
        // Flags 0x09 are disposal 2 shifted left by two, plus 1 for transparency. The delay goes
        // low byte first: 300 becomes 0x2c, 0x01.
        const GifByteType control[4] = {
            0x09, // restore to background, transparent entry given
            GifByteType(frame.delay & 0xff), GifByteType(frame.delay >> 8),
            GifByteType(settings.background),
        };
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) == GIF_OK
             && EGifPutImageDesc(gif, frame.rect.x(), frame.rect.y(), frame.rect.width(),
                                 frame.rect.height(), true, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(size_t(frame.rect.width()));
        // giflib stores lines as they come, so the interlaced order must be made here to match the
        // flag above.
        for (int y : interlacedRows(frame.rect.height())) {
            if (!ok)
                break;
            for (int x = 0; x < frame.rect.width(); ++x)
                line[size_t(x)] = GifPixelType(frame.image.pixelIndex(x, y));
            ok = EGifPutLine(gif, line.data(), frame.rect.width()) == GIF_OK;
        }
    }
    return ok;
}

} // namespace

QByteArray GifWriter::gifFile(const Settings &settings, const QList<LaughAnimation::Frame> &frames,
                              QString *error)
{
    QByteArray out;
    int status = 0;
    GifFileType *gif = EGifOpen(&out, appendBytes, &status);
    if (!gif) {
        *error = QString::fromUtf8(GifErrorString(status));
        return {};
    }
    const bool ok = writeStream(gif, settings, frames);
    // Closing frees gif, so the error code has to be read before.
    const int writeError = gif->Error;
    // The close comes first in the condition so that it runs after a failed write too.
    if (EGifCloseFile(gif, &status) != GIF_OK || !ok) {
        *error = QString::fromUtf8(GifErrorString(ok ? status : writeError));
        return {};
    }
    // The pixel aspect byte is part of the stream's fixed header; some
    // library versions always write 0 there.
    if (out.size() > 12)
        out[12] = char(1);
    return out;
}

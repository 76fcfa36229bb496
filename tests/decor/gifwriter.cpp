/*
 * Encodes test frames as a GIF held in memory, using giflib. The output goes through a callback
 * into the byte array that is returned, in a fixed order: screen and shared palette, then for each
 * frame the optional control block, the descriptor and the rows.
 */
#include "gifwriter.h"

#include <gif_lib.h>

#include <QtGlobal>

namespace {

// giflib takes any count other than length as a failed write.
int writeToBuffer(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Four passes over the rows; a height of 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
QList<int> interlacedRowOrder(int height)
{
    QList<int> rows;
    for (const auto &[start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < height; y += step)
            rows.append(y);
    }
    return rows;
}

} // namespace

GifFrame solidFrame(const QRect &rect, int index)
{
    GifFrame frame;
    frame.rect = rect;
    frame.pixels = QList<int>(rect.width() * rect.height(), index);
    return frame;
}

QByteArray writeGif(const QSize &screen, const QList<QRgb> &palette, const QList<GifFrame> &frames)
{
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, writeToBuffer, &error);
    Q_ASSERT(gif);
    EGifSetGifVersion(gif, true);

    QList<GifColorType> colours;
    for (QRgb c : palette)
        colours.append({GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    // GifMakeMapObject refuses a size that is no power of two: 5 colours need 3 bits and grow to
    // 8.
    while (colours.size() < (qsizetype(1) << GifBitSize(int(colours.size()))))
        colours.append({0, 0, 0});
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.constData());
    Q_ASSERT(map);
    EGifPutScreenDesc(gif, screen.width(), screen.height(), map->BitsPerPixel, 0, map);

    for (const GifFrame &frame : frames) {
        if (frame.control) {
            GraphicsControlBlock gcb{frame.disposal, false, frame.delay, frame.transparentIndex};
            GifByteType ext[4];
            const size_t length = EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), ext);
        }
        const QRect &r = frame.rect;
        EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), frame.interlaced, nullptr);
        QList<int> rows;
        for (int y = 0; y < r.height(); ++y)
            rows.append(y);
        if (frame.interlaced)
            rows = interlacedRowOrder(r.height());
        QList<GifPixelType> line(r.width());
        // giflib does not reorder rows, so an interlaced frame must be fed in pass order.
        for (int y : rows) {
            for (int x = 0; x < r.width(); ++x)
                line[x] = GifPixelType(frame.pixels.at(y * r.width() + x));
            EGifPutLine(gif, line.data(), r.width());
        }
    }
    // Closing writes the trailer, so out is complete only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

/*
 * Encodes images as Windows bitmaps in memory: a 14-byte file header, the 40-byte info header, a
 * palette for the 16-colour form, then the pixel rows. Both writers work out row stride and image
 * size first, because the headers must state sizes and offsets of data that follows them.
 */
#include "bitmapwriter.h"

#include "littleendian.h"

namespace {

QByteArray fileHeader(int fileSize, int pixelOffset)
{
    QByteArray out("BM");
    put32(out, quint32(fileSize));
    put32(out, 0);
    put32(out, quint32(pixelOffset));
    return out;
}

int rowBytes(int width, int bitsPerPixel)
{
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32
    // * 4 gives 16 bytes.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

} // namespace

QByteArray BitmapWriter::infoHeader(int width, int height, int bitsPerPixel, int imageSize,
                                    int colours)
{
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(width));
    // A positive height tells readers that the bottom row comes first.
    put32(out, quint32(height));
    put16(out, 1);
    put16(out, quint16(bitsPerPixel));
    put32(out, 0); // no compression
    put32(out, quint32(imageSize));
    put32(out, 0);
    put32(out, 0);
    put32(out, quint32(colours));
    put32(out, 0);
    return out;
}

QByteArray BitmapWriter::trueColour(const QImage &image)
{
    const int stride = rowBytes(image.width(), 24);
    const int imageSize = stride * image.height();
    QByteArray pixels;
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row.append(char(qBlue(c)));
            row.append(char(qGreen(c)));
            row.append(char(qRed(c)));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        pixels.append(row);
    }
    const int offset = 14 + 40;
    return fileHeader(offset + imageSize, offset)
           + infoHeader(image.width(), image.height(), 24, imageSize, 0) + pixels;
}

QByteArray BitmapWriter::sixteenColour(const QImage &image)
{
    Q_ASSERT(image.format() == QImage::Format_Indexed8 && image.colorCount() <= 16);
    const int stride = rowBytes(image.width(), 4);
    const int imageSize = stride * image.height();
    QByteArray palette;
    // The header announces 16 colours and the pixel offset counts all 64 palette bytes, so a
    // shorter table is filled up with black.
    for (int i = 0; i < 16; ++i) {
        const QRgb c = i < image.colorCount() ? image.color(i) : qRgb(0, 0, 0);
        palette.append(char(qBlue(c)));
        palette.append(char(qGreen(c)));
        palette.append(char(qRed(c)));
        palette.append('\0');
    }
    QByteArray pixels;
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < image.width(); ++x) {
            const int index = image.pixelIndex(x, y) & 0x0f;
            // The even pixel takes the high four bits: indices 3 and 10 side by side give 0x3A.
            // The mask keeps an index from spilling into its neighbour.
            row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
        }
        pixels.append(row);
    }
    const int offset = 14 + 40 + palette.size();
    return fileHeader(offset + imageSize, offset)
           + infoHeader(image.width(), image.height(), 4, imageSize, 16) + palette + pixels;
}

/*
 * Packs an indexed 256-colour image into an icon file held in memory. The 6-byte header and one
 * 16-byte directory entry come first, then a bitmap made of its info header, the palette, the
 * colour rows and a 1-bit mask.
 */
#include "iconwriter.h"

#include "bitmapwriter.h"
#include "littleendian.h"

QByteArray IconWriter::iconFile(const QImage &image)
{
    Q_ASSERT(image.format() == QImage::Format_Indexed8 && image.colorCount() == 256);
    const int w = image.width(), h = image.height();
    // Both kinds of row are padded to 4 bytes: 32 pixels take 32 colour bytes and 4 mask bytes.
    const int pixelStride = (w + 3) / 4 * 4;
    const int maskStride = (w + 31) / 32 * 4;

    QByteArray palette;
    for (int i = 0; i < 256; ++i) {
        const QRgb c = image.color(i);
        palette.append(char(qBlue(c)));
        palette.append(char(qGreen(c)));
        palette.append(char(qRed(c)));
        palette.append('\0');
    }
    QByteArray pixels, mask;
    // Bitmap rows are stored from the bottom up.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(pixelStride, '\0');
        QByteArray maskRow(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            const int index = image.pixelIndex(x, y);
            if (qAlpha(image.color(index)) == 0)
                maskRow[x / 8] = char(maskRow[x / 8] | (0x80 >> (x % 8)));
            else
                row[x] = char(index);
        }
        pixels.append(row);
        mask.append(maskRow);
    }
    // The height is doubled because it counts colour rows and mask rows together.
    const QByteArray bitmap = BitmapWriter::infoHeader(w, 2 * h, 8, pixels.size() + mask.size(), 0)
                              + palette + pixels + mask;

    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, 1); // one image
    out.append(char(w));
    out.append(char(h));
    out.append('\0'); // 256 colours
    out.append('\0');
    put16(out, 1);
    put16(out, 8);
    put32(out, quint32(bitmap.size()));
    // Offset of the bitmap, right behind the header and the entry.
    put32(out, 6 + 16);
    return out + bitmap;
}

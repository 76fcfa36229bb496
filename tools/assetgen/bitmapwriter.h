#pragma once

#include <QByteArray>
#include <QImage>

// Uncompressed Windows bitmaps, rows stored bottom-up.
class BitmapWriter
{
public:
    // 24 bits per pixel from any image.
    static QByteArray trueColour(const QImage &image);
    // 4 bits per pixel from an indexed image with at most 16 colours.
    static QByteArray sixteenColour(const QImage &image);

    // The 40-byte header that starts the pixel data of bitmaps and icons.
    static QByteArray infoHeader(int width, int height, int bitsPerPixel, int imageSize,
                                 int colours);
};

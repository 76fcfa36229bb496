#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QColor>

// Builds small GIF streams with giflib's encoder, for tests.
struct GifFrame
{
    QRect rect;
    QList<int> pixels; // palette indices, row by row
    int disposal = 0;
    int delay = 0;
    int transparentIndex = -1; // -1: no transparency flag
    bool interlaced = false;
    bool control = true; // write a graphic control extension
};

// The palette is padded with black to a power of two.
QByteArray writeGif(const QSize &screen, const QList<QRgb> &palette, const QList<GifFrame> &frames);

// A frame filling rect with one palette index.
GifFrame solidFrame(const QRect &rect, int index);

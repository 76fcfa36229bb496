#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

// GIF89a streams written with giflib's encoder: the program's animation, and small streams,
// well-formed or odd, for the tests.

struct GifFrame
{
    QRect rect;
    QList<int> pixels;         // palette indices, row by row
    int disposal = 0;
    int delay = 0;             // hundredths of a second
    int transparentIndex = -1; // -1: no transparency flag
    bool interlaced = false;
    bool control = true;       // write a graphic control extension
};

struct GifStream
{
    QSize screen;
    QList<QRgb> palette; // the global palette, padded with black to a power of two
    int background = 0;
    bool loop = false;   // loop forever (the NETSCAPE2.0 application extension)
    int aspect = 0;      // the pixel aspect byte
};

// The stream's bytes; empty, with *error (if given) set, when giflib refuses.
QByteArray writeGif(const GifStream &stream, const QList<GifFrame> &frames, QString *error = nullptr);
QByteArray writeGif(const QSize &screen, const QList<QRgb> &palette, const QList<GifFrame> &frames);

// A frame filling rect with one palette index.
GifFrame solidFrame(const QRect &rect, int index);

/*
 * Draws a 32 x 16 palette image of two arrows side by side. The left one is red with a black
 * outline; the right one is an outline only, grey with a white copy one pixel down and right. Both
 * come from the shape test inArrow() by way of onOutline().
 */
#include "arrowpainter.h"

#include <cstdlib>

namespace {

// Indexes into palette(), so its order must match.
enum Entry { Black = 0, Olive = 3, Grey = 8, Red = 9, White = 15 };

QList<QRgb> palette()
{
    return {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(127, 127, 127), qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
}

// The arrow's shape: a shaft three pixels thick around row 7, and a head
// from column 7 whose sides close in on the tip at column 15.
bool inArrow(int x, int y)
{
    if (x < 0 || x > 15 || y < 0 || y > 15)
        return false;
    const int d = std::abs(y - 7);
    if (x <= 7)
        return d <= 1;
    // Indexed by the distance from row 7: that row reaches column 15, rows 3 and 11 only column 8.
    // Testing d <= 4 first keeps the index in range.
    static const int headEnd[5] = {15, 14, 12, 10, 8};
    return d <= 4 && x <= headEnd[d];
}

bool onOutline(int x, int y)
{
    return inArrow(x, y)
           && !(inArrow(x - 1, y) && inArrow(x + 1, y) && inArrow(x, y - 1) && inArrow(x, y + 1));
}

} // namespace

QImage ArrowPainter::strip()
{
    QImage image(32, 16, QImage::Format_Indexed8);
    image.setColorTable(palette());
    image.fill(Olive);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (onOutline(x, y))
                image.setPixel(x, y, Black);
            else if (inArrow(x, y))
                image.setPixel(x, y, Red);
            if (onOutline(x - 1, y - 1))
                image.setPixel(16 + x, y, White);
        }
    }
    // Runs after the white is down, so grey wins where both fall, as at 17, 8.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (onOutline(x, y))
                image.setPixel(16 + x, y, Grey);
    return image;
}

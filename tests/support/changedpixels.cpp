/*
 * Compares two pictures pixel by pixel, row by row from the top, counting the differences and
 * describing the first that lies outside the allowed rectangle.
 */
#include "changedpixels.h"

ChangedPixels ChangedPixels::between(const QImage &before, const QImage &after, const QRect &allowed)
{
    ChangedPixels changed;
    // Here count stays 0, so outside must be checked as well to tell this from equal pictures.
    if (before.size() != after.size()) {
        changed.outside = QStringLiteral("the pictures differ in size");
        return changed;
    }
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) == before.pixel(x, y))
                continue;
            ++changed.count;
            if (changed.outside.isEmpty() && !allowed.contains(x, y))
                changed.outside = QStringLiteral("pixel %1, %2 changed outside %3, %4 %5 x %6")
                                      .arg(x).arg(y).arg(allowed.x()).arg(allowed.y())
                                      .arg(allowed.width()).arg(allowed.height());
        }
    }
    return changed;
}

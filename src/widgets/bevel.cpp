/*
 * Builds lines and frames from filled rectangles one pixel thick, so the painter's pen plays no
 * part. A button is two shaded frames, one nested in the other, around a filled middle. Nothing is
 * kept between calls: the painter, rectangle and colours all come from the caller.
 */
#include "bevel.h"

#include <QPainter>

namespace {

// A horizontal or vertical line from a to b, both ends included.
void drawLine(QPainter &painter, const QColor &color, QPoint a, QPoint b)
{
    // A QRect made from two corners includes both, so (0,4) to (0,0) fills 1 by 5 pixels once the
    // ends are sorted.
    painter.fillRect(QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())), QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y()))),
                     color);
}

// The upper-left and the lower-right half of a frame, one pixel wide, inside r.
void drawShades(QPainter &painter, const QRect &r, const QColor &upperLeft, const QColor &lowerRight)
{
    // The upper-left lines stop one pixel short, leaving the bottom-left and top-right corners to
    // the lower-right colour.
    drawLine(painter, upperLeft, r.bottomLeft() - QPoint(0, 1), r.topLeft());
    drawLine(painter, upperLeft, r.topLeft(), r.topRight() - QPoint(1, 0));
    drawLine(painter, lowerRight, r.bottomLeft(), r.bottomRight());
    drawLine(painter, lowerRight, r.bottomRight(), r.topRight());
}

} // namespace

namespace Bevel {

void drawOutline(QPainter &painter, const QColor &color, QPoint topLeft, QPoint bottomRight)
{
    drawLine(painter, color, topLeft, {bottomRight.x(), topLeft.y()});
    drawLine(painter, color, {bottomRight.x(), topLeft.y()}, bottomRight);
    drawLine(painter, color, {topLeft.x(), bottomRight.y()}, bottomRight);
    drawLine(painter, color, topLeft, {topLeft.x(), bottomRight.y()});
}

void drawButton(QPainter &painter, const QRect &r, const QPalette &palette, bool sunken)
{
    if (r.width() < 2 || r.height() < 2)
        return;
    // Sunk swaps the colours of each pair: the outer upper-left goes from Light to Shadow.
    const auto colour = [&palette, sunken](QPalette::ColorRole raised, QPalette::ColorRole sunk) {
        return palette.color(sunken ? sunk : raised);
    };
    drawShades(painter, r, colour(QPalette::Light, QPalette::Shadow), colour(QPalette::Shadow, QPalette::Light));
    // A side of 4 pixels leaves no middle inside two frames, so only the outer one is drawn.
    if (r.width() <= 4 || r.height() <= 4)
        return;
    drawShades(painter, r.adjusted(1, 1, -1, -1), colour(QPalette::Button, QPalette::Dark),
               colour(QPalette::Dark, QPalette::Button));
    painter.fillRect(r.adjusted(2, 2, -2, -2), palette.button());
}

void drawDottedOutline(QPainter &painter, const QRect &r, const QColor &color)
{
    for (int x = r.left(); x <= r.right(); x += 2) {
        painter.fillRect(x, r.top(), 1, 1, color);
        painter.fillRect(x, r.bottom(), 1, 1, color);
    }
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        painter.fillRect(r.left(), y, 1, 1, color);
        painter.fillRect(r.right(), y, 1, 1, color);
    }
}

} // namespace Bevel

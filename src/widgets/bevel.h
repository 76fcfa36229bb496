#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;

// The panel's lines, drawn in whole pixels of the widget: on a display scaled by a whole
// factor N each line is N device pixels wide and lies where the 1x line lies, N times over.
namespace Bevel {

// A one-pixel outline through the corners topLeft and bottomRight.
void drawOutline(QPainter &painter, const QColor &color, QPoint topLeft, QPoint bottomRight);

// The classic two-pixel push-button frame around r, raised or sunk, its inside filled with the
// button colour.
void drawButton(QPainter &painter, const QRect &r, const QPalette &palette, bool sunken);

// Every other pixel of r's outline, as the classic focus mark draws it.
void drawDottedOutline(QPainter &painter, const QRect &r, const QColor &color);

} // namespace Bevel
